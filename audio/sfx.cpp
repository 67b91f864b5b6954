// Numbered sound effects.
#include "audio/sfx.h"

namespace audio {

void PlaySfx(int, double, double, double) {}

}  // namespace audio
