// The closing sequence.
#include "engine/log.h"
#include "engine/setup.h"
#include "media/platform.h"
#include "ui/screens.h"

namespace ui {

void CloseProgram() {
  engine::SaveSetup();
  engine::LogLine("Closing");
  engine::CloseLog();
  media::EndProgram();
}

}  // namespace ui
