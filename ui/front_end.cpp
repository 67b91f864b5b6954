// The front end's wiring and reset (see front_end.h).
#include "ui/front_end.h"

#include "engine/frame.h"
#include "game/reset.h"
#include "media/platform/platform.h"
#include "ui/scoretable.h"
#include "ui/screens.h"
#include "ui/settings_screen.h"
#include "ui/title.h"

namespace ui {

void InstallScreens() {
  engine::FrameHooks hooks;
  hooks.pauseMenu = &PauseMenu;
  hooks.settingsScreen = &SettingsScreen;
  hooks.takeScreenshot = &TakeScreenshot;
  hooks.closeProgram = &CloseProgram;
  engine::SetFrameHooks(hooks);
  media::SetEndSignalHook(&CloseOnSignal);
  media::SetDisplayLostHook(&CloseOnLostDisplay);
}

void ResetFrontEnd() {
  game::ResetGame();
  ResetTitleMenu();  // the online tab with it
  ResetScoreTableView();
  ResetSettingsScreen();
  InstallScreens();
}

}  // namespace ui
