// The title menu.
#include "engine/frame.h"
#include "media/input.h"
#include "ui/backdrop.h"
#include "ui/draw.h"
#include "ui/screens.h"

namespace ui {

void TitleMenu() {
  for (;;) {
    BeginDrawFrame(1);
    ResetDrawState();
    DrawBackdrop();
    engine::EndFrame(engine::Frame.TargetFPS, 1, 1);
    if (media::KeyHitCount(27)) return;
  }
}

}  // namespace ui
