// Setup.ini reader and writer.
#include "engine/setup.h"

namespace engine {

void LoadSetup() {}
void SaveSetup() {}

}  // namespace engine
