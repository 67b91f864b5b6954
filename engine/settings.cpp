// The settings table and control bindings.
#include "engine/settings.h"

#include "audio/sfx.h"

namespace engine {

std::array<int, 100> Settings{};
std::array<int, 101> KeyBindings{};
std::vector<media::Str> AudioDriverList;

void ResetSettings() {
  Settings.fill(0);
  Settings[Width] = 800;
  Settings[Height] = 600;
  Settings[Master] = 50;
  Settings[Sound] = 50;
  Settings[Music] = 50;
  KeyBindings.fill(0);
  KeyBindings[0] = 38;   // up
  KeyBindings[3] = 37;   // left
  KeyBindings[5] = 39;   // right
  KeyBindings[8] = 40;   // down
  KeyBindings[10] = 90;  // Z
  KeyBindings[11] = 88;  // X
  KeyBindings[12] = 67;  // C
  KeyBindings[13] = 86;  // V
  PushAudioLevels();
}

void PushAudioLevels() { audio::SetLevels(Settings[Master], Settings[Sound], Settings[Music]); }

}  // namespace engine
