// The music sequencer.
#include "audio/music.h"

namespace audio {

void MusicTick() {}

}  // namespace audio
