// The program: its main flow, and ResetAll for tests (the front end's reset,
// which resets every layer under it first).
#include "app/program.h"

#include "engine/mainflow.h"
#include "ui/front_end.h"
#include "ui/screens.h"
#include "ui/title.h"

namespace app {

void RunProgram() {
  ui::InstallScreens();
  engine::StartUp();
  ui::TitleMenu();
  ui::CloseProgram();
}

void ResetAll() { ui::ResetFrontEnd(); }

}  // namespace app
