// Start-up: the framework's state, the log banner, the setup file, the
// display and every asset, and the loading hold.
#include "engine/mainflow.h"

#include "engine/assets.h"
#include "engine/backdrop.h"
#include "engine/controls.h"
#include "engine/display.h"
#include "engine/frame.h"
#include "engine/log.h"
#include "engine/settings.h"
#include "engine/setup.h"
#include "media/sound/audio.h"
#include "media/platform/clock.h"
#include "media/platform/files.h"
#include "media/platform/input.h"
#include "media/platform/paths.h"
#include "media/platform/platform.h"
#include "media/render/image.h"
#include "scores/scramble.h"
#include "scores/wire.h"

namespace engine {

namespace {
const char* const kHyphens = "----------------------------";  // 28
constexpr int kLoadingHoldMs = 2500;
const char* const kFilesFolder = "Files/";  // the assets, inside the program's folder
}  // namespace

media::Str WindowTitle() {
  return "#" + std::to_string(scores::WeekNumber) + " : " + scores::GameWord + " " + scores::GameTitle;
}

media::Str GameFolderName() { return media::Right("000" + std::to_string(scores::WeekNumber), 3) + "/"; }

bool LoadRulesData() {
  media::ChangeDir(kFilesFolder);
  media::ChangeDir(GameFolderName());
  media::SetAutoMidHandle(true);  // as LoadCommonObjects leaves it for the game's images
  LoadGameImages();
  return Loaded.Balls && Loaded.Spikes;
}

void StartUp() {
  media::SetWindowCaption(WindowTitle());
  ResetBackdrop();
  media::HidePointer();
  ResetFrameService();
  Frame.LastFrameMillis = media::Millisecs();
  ResetDisplay();
  CalibrateJoysticks();
  ResetSettings();
  scores::BuildDefaultKey();  // the score file and online tokens need it

  media::ChangeDir(kFilesFolder);
  // A read-only Files folder (an installed game) sends the player's files to
  // the XDG folders; a writable one keeps them beside the assets.
  const media::UserFolders& folders = media::SetUpUserFolders(media::CurrentDir());
  OpenLog(folders.inPlace ? media::Str("Debug.txt") : folders.state + "Debug.txt");
  for (const media::Str& line :
       {media::Str("Brenwick's Orvane Engine"), media::Str(kHyphens),
        "Week #" + std::to_string(scores::WeekNumber), media::Str(kHyphens), WindowTitle(),
        media::Str(kHyphens), media::Str(""), media::Str("Loading")})
    LogLine(line);
  if (!folders.inPlace)
    LogLine("\tPlayer files: settings in " + folders.config + ", log in " + folders.state +
            ", scores in " + folders.data + ", screenshots in " + folders.pictures);

  AudioDriverList = media::AudioDriverNames();
  LoadSetup();
  LogLine("Grabbing Previous Scores");
  LogLine("");
  media::ChangeDir(GameFolderName());

  const int t0 = media::Millisecs();
  ApplyGraphicsSettings();
  Frame.PauseState = PauseMode::kFrontEnd;
  LogLine("Finished Loading");
  // The loading screen stays up for at least 2.5 seconds.
  while (media::Millisecs() < t0 + kLoadingHoldMs) media::Delay(1);
}

}  // namespace engine
