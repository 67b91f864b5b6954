// The pause menu and screenshots.
#include "engine/backdrop.h"
#include "engine/draw.h"
#include "engine/frame.h"
#include "media/input.h"
#include "media/keys.h"
#include "ui/screens.h"

namespace ui {

int PauseMenu() {
  // Waits for Escape to be released so that closing the menu cannot reopen it.
  while (media::KeyIsDown(media::key::Escape)) {
    engine::BeginDrawFrame(1);
    engine::ResetDrawState();
    engine::DrawBackdrop();
    engine::EndFrame(engine::Frame.TargetFPS, 1, 1);
  }
  return 1;
}

void TakeScreenshot() {}

}  // namespace ui
