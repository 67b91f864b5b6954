// The music player, ticked once per frame by the frame service.
#pragma once

namespace audio {

void MusicTick();

}  // namespace audio
