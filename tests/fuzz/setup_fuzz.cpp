// libFuzzer target: Setup.ini. Any bytes must read into settings without
// harm, every stored number must be non-negative (the reader takes absolute
// values), and what the writer then writes must read back, over fresh
// defaults, to the same settings, the same bindings (cleared ones included)
// and the same joypad switches.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/controls.h"
#include "engine/settings.h"
#include "engine/setup.h"
#include "media/headless/headless.h"
#include "media/platform/files.h"
#include "media/platform/platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = false;
  if (!started) {
    media::InitMedia(media::HeadlessBackend());
    char dir[] = "/tmp/thornwick_setup_fuzz_XXXXXX";
    if (!mkdtemp(dir)) abort();
    media::ChangeDir(dir);
    started = true;
  }
  media::WriteFileBytes("Setup.ini", std::vector<uint8_t>(data, data + size));
  engine::ResetSettings();
  engine::ResetControls();
  engine::LoadSetup();
  for (int slot : {engine::Fullscreen, engine::GfxEngine, engine::Width, engine::Height,
                   engine::ESS, engine::Master, engine::Sound, engine::Music})
    if (engine::Settings[slot] < 0) abort();
  const auto settings = engine::Settings;
  const auto keys = engine::KeyBindings;
  const auto switches = engine::Controls.SwitchedOn;
  media::MakeDir("269");
  media::ChangeDir("269/");
  engine::SaveSetup();
  media::ChangeDir("../");
  engine::ResetSettings();
  engine::ResetControls();
  engine::LoadSetup();
  for (size_t i = 0; i < 100; ++i)
    if (engine::KeyBindings[i] != keys[i]) abort();
  if (engine::Controls.SwitchedOn != switches) abort();
  for (int slot : {engine::Fullscreen, engine::GfxEngine, engine::Width, engine::Height,
                   engine::ESS, engine::Master, engine::Sound, engine::Music})
    if (engine::Settings[slot] != settings[slot]) abort();
  return 0;
}
