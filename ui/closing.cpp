// The closing sequence.
#include "engine/log.h"
#include "engine/setup.h"
#include "media/platform.h"
#include "scores/scorefile.h"
#include "ui/screens.h"

namespace ui {

void CloseProgram() {
  engine::SaveSetup();
  const scores::ScoreFileReport saved = scores::SaveScores();
  if (!saved.note.empty()) engine::LogLine(saved.note);
  engine::LogLine("Closing");
  engine::CloseLog();
  media::EndProgram();
}

}  // namespace ui
