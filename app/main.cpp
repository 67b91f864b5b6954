// Program entry: starts the media services with a real window and runs the
// main flow, which ends the process itself.
#include "app/program.h"
#include "media/platform/platform.h"
#include "media/sdl/sdl_backend.h"

int main() {
  media::ChangeToProgramDir();
  if (!media::InitMedia(media::SdlBackend())) return 1;
  app::RunProgram();
}
