// The asset generator: writes every file the game loads under the folder
// given on the command line (build/Files).
#include <cstdio>
#include <string>

#include "tools/assetgen/sounds.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: assetgen FILES_FOLDER\n");
    return 2;
  }
  const std::string root = argv[1];
  assetgen::GenerateSounds(root);
  return 0;
}
