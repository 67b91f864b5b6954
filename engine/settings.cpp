// The settings table and control bindings.
#include "engine/settings.h"

#include "audio/sfx.h"

namespace engine {

namespace {

constexpr std::array<int, 100> DefaultSettings() {
  std::array<int, 100> s{};
  s[Width] = 800;
  s[Height] = 600;
  s[Master] = 50;
  s[Sound] = 50;
  s[Music] = 50;
  return s;
}

// Player 1 only.
constexpr std::array<int, 101> DefaultKeyBindings() {
  std::array<int, 101> k{};
  k[0] = 38;   // up
  k[3] = 37;   // left
  k[5] = 39;   // right
  k[8] = 40;   // down
  k[10] = 90;  // Z
  k[11] = 88;  // X
  k[12] = 67;  // C
  k[13] = 86;  // V
  return k;
}

// The player's choices: the defaults, then Setup.ini; wiped by ResetSettings.
struct Choices {
  std::array<int, 100> settings = DefaultSettings();
  std::array<int, 101> keyBindings = DefaultKeyBindings();
  bool driverNamed = false;
};
Choices g_choices;

}  // namespace

std::array<int, 100>& Settings = g_choices.settings;
std::array<int, 101>& KeyBindings = g_choices.keyBindings;
bool& DriverNamed = g_choices.driverNamed;
std::vector<media::Str> AudioDriverList;

int DefaultKeyBinding(int entry) {
  static constexpr std::array<int, 101> kDefaults = DefaultKeyBindings();
  return entry >= 0 && entry <= 100 ? kDefaults[static_cast<size_t>(entry)] : 0;
}

void ResetSettings() {
  g_choices = Choices{};
  PushAudioLevels();
}

void ResetAudioDriverList() { AudioDriverList = {}; }

void PushAudioLevels() { audio::SetLevels(Settings[Master], Settings[Sound], Settings[Music]); }

}  // namespace engine
