// Program entry: starts the media services with a real window and runs the
// main flow, which ends the process itself.
#include "app/program.h"
#include "media/platform.h"

int main() {
  media::ChangeToProgramDir();
  if (!media::InitMedia(media::Backend::Sdl)) return 1;
  app::RunProgram();
}
