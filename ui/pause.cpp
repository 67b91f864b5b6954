// The pause menu and screenshots.
#include "engine/frame.h"
#include "media/input.h"
#include "ui/backdrop.h"
#include "ui/draw.h"
#include "ui/screens.h"

namespace ui {

int PauseMenu() {
  // Waits for Escape to be released so that closing the menu cannot reopen it.
  while (media::KeyIsDown(27)) {
    BeginDrawFrame(1);
    ResetDrawState();
    DrawBackdrop();
    engine::EndFrame(engine::Frame.TargetFPS, 1, 1);
  }
  return 1;
}

void TakeScreenshot() {}

}  // namespace ui
