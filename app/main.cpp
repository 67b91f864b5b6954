// Program entry: starts the media services with a real window and runs the
// main flow, which ends the process itself; or, with --verify REPLAY,
// re-simulates a replay without a window and exits with its verdict.
#include <cstring>
#include <iostream>

#include "app/program.h"
#include "app/verify.h"
#include "media/platform/platform.h"
#include "media/sdl/sdl_backend.h"

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--verify") == 0) {
    if (argc != 3) {
      std::cerr << "usage: thornwick --verify REPLAY\n";
      return app::kVerifyRefused;
    }
    return app::VerifyCommand(argv[2], std::cout, std::cerr);
  }
  media::ChangeToProgramDir();
  if (!media::InitMedia(media::SdlBackend())) return 1;
  app::RunProgram();
}
