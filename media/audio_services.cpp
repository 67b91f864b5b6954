// Audio services start-up. The audio back ends hook in here.
#include "media/internal.h"

namespace media::internal {

void InitAudioServices(Backend) {}
void ShutdownAudioServices() {}

}  // namespace media::internal
