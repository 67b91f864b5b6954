// The program's main flow and the one place that knows every module.
#include "app/program.h"

#include "audio/music.h"
#include "engine/assets.h"
#include "engine/backdrop.h"
#include "engine/controls.h"
#include "engine/display.h"
#include "engine/enginetest.h"
#include "engine/frame.h"
#include "engine/log.h"
#include "engine/mainflow.h"
#include "engine/settings.h"
#include "engine/setup.h"
#include "game/objects.h"
#include "game/play.h"
#include "game/sound.h"
#include "media/base/random.h"
#include "media/render/graphics.h"
#include "media/render/image.h"
#include "media/platform/paths.h"
#include "media/platform/platform.h"
#include "scores/online.h"
#include "scores/scorefile.h"
#include "scores/scores.h"
#include "ui/scoretable.h"
#include "ui/screens.h"
#include "ui/settings_screen.h"
#include "ui/title.h"

namespace app {

void InstallScreens() {
  engine::FrameHooks hooks;
  hooks.pauseMenu = &ui::PauseMenu;
  hooks.settingsScreen = &ui::SettingsScreen;
  hooks.takeScreenshot = &ui::TakeScreenshot;
  hooks.closeProgram = &ui::CloseProgram;
  engine::SetFrameHooks(hooks);
  media::SetEndSignalHook(&ui::CloseOnSignal);
  media::SetDisplayLostHook(&ui::CloseOnLostDisplay);
}

void RunProgram() {
  InstallScreens();
  engine::StartUp();
  ui::TitleMenu();
  ui::CloseProgram();
}

void ResetAll() {
  media::ResetUserFolders();
  engine::CloseLog();
  media::CloseGraphics();
  media::SetGraphicsDriver(0);
  media::SetImageFont(nullptr);
  media::ResetImages();
  media::ResetRandom();
  audio::ResetAudio();
  scores::ResetScores();
  scores::ResetScoreFile();
  scores::ResetOnline();
  engine::ResetSettings();  // pushes its volume levels to the audio player
  engine::ResetAudioDriverList();
  engine::ResetSetup();
  engine::ResetDisplay();
  engine::ResetAssets();
  engine::ResetFrameService();
  engine::ResetEngineTest();
  engine::ResetControls();
  engine::ResetBackdrop();
  game::ResetWorld();
  game::ResetSelection();
  game::ResetProfile();
  game::ResetGameSound();
  ui::ResetTitleMenu();  // the online tab with it
  ui::ResetScoreTableView();
  ui::ResetSettingsScreen();
  InstallScreens();
}

}  // namespace app
