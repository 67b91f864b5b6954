// Start-up and main flow.
#include "engine/mainflow.h"

#include "media/platform.h"

namespace engine {

void RunProgram() { media::EndProgram(); }

}  // namespace engine
