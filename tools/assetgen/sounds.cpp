// Synthesised sound assets.
#include "tools/assetgen/sounds.h"

namespace assetgen {

void GenerateSounds(const std::string&) {}

}  // namespace assetgen
