// Start-up and the top-level flow: the framework's state, the log banner, the
// setup file, the display and every asset, the loading hold, the title menu
// and the closing sequence.
#include "engine/mainflow.h"

#include "engine/display.h"
#include "engine/frame.h"
#include "engine/identity.h"
#include "engine/log.h"
#include "engine/settings.h"
#include "engine/setup.h"
#include "media/audio.h"
#include "media/clock.h"
#include "media/files.h"
#include "media/input.h"
#include "media/platform.h"
#include "scores/scramble.h"
#include "ui/backdrop.h"
#include "ui/controls.h"
#include "ui/screens.h"

namespace engine {

namespace {
const char* const kHyphens = "----------------------------";  // 28
constexpr int kLoadingHoldMs = 2500;
}  // namespace

media::Str WindowTitle() {
  return "#" + std::to_string(WeekNumber) + " : " + GameWord + " " + GameTitle;
}

media::Str GameFolderName() { return media::Right("000" + std::to_string(WeekNumber), 3) + "/"; }

void StartUp() {
  media::SetWindowCaption(WindowTitle());
  ui::BackdropColour = {0.0f, 0.2f, 1.0f};
  ui::BackdropTarget = {0.0f, 0.2f, 1.0f};
  media::HidePointer();
  ResetFrameService();
  Frame.LastFrameMillis = media::Millisecs();
  Display = DisplayState{};
  ui::CalibrateJoysticks();
  ResetSettings();
  scores::BuildDefaultKey();  // the score file and online tokens need it

  media::ChangeDir("Files/");
  OpenLog("Debug.txt");
  for (const media::Str& line :
       {media::Str("Brenwick's Orvane Engine"), media::Str(kHyphens),
        "Week #" + std::to_string(WeekNumber), media::Str(kHyphens), WindowTitle(),
        media::Str(kHyphens), media::Str(""), media::Str("Loading")})
    LogLine(line);

  AudioDriverList = media::AudioDriverNames();
  LoadSetup();
  LogLine("Grabbing Previous Scores");
  LogLine("");
  media::ChangeDir(GameFolderName());

  const int t0 = media::Millisecs();
  ApplyGraphicsSettings();
  Frame.PauseState = 0;
  LogLine("Finished Loading");
  // The loading screen stays up for at least 2.5 seconds.
  while (media::Millisecs() < t0 + kLoadingHoldMs) media::Delay(1);
}

void RunProgram() {
  StartUp();
  ui::TitleMenu();
  ui::CloseProgram();
}

}  // namespace engine
