// The asset generator: writes every file the game loads under the folder
// given on the command line (build/Files): fonts, icons and logos into
// "Common/", the game's sheets into "269/", and the sounds. Deterministic:
// the same build always writes the same bytes.
#include <chrono>
#include <cstdio>
#include <exception>
#include <future>
#include <string>

#include "tools/assetgen/assetgen.h"
#include "tools/assetgen/canvas.h"
#include "tools/assetgen/sounds.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: assetgen FILES_FOLDER | assetgen --app-icons ICONS_FOLDER\n");
    return 2;
  }
  if (std::string(argv[1]) == "--app-icons") {
    if (argc < 3) return 2;
    try {
      assetgen::GenerateAppIcons(argv[2]);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "assetgen: %s\n", e.what());
      return 1;
    }
    return 0;
  }
  const std::string root = argv[1];
  // An optional second argument limits the run to one family (for working
  // on the art): fonts, icons, logos, sprites, backgrounds or sounds.
  const std::string only = argc > 2 ? argv[2] : "";
  auto start = std::chrono::steady_clock::now();
  try {
    assetgen::MakeDirs(root + "/" + assetgen::kCommonDir);
    assetgen::MakeDirs(root + "/" + assetgen::kGameDir);
    // The sprite sheets are the biggest job: they run on a second thread
    // while this one does the rest. The families share no state.
    auto sprites = std::async(std::launch::async, [&] {
      if (only.empty() || only == "sprites") assetgen::GenerateGameSprites(root);
    });
    if (only.empty() || only == "fonts") assetgen::GenerateFonts(root);
    if (only.empty() || only == "icons") assetgen::GenerateIcons(root);
    if (only.empty() || only == "logos") assetgen::GenerateLogos(root);
    if (only.empty() || only == "backgrounds") assetgen::GenerateBackgrounds(root);
    if (only.empty() || only == "sounds") assetgen::GenerateSounds(root);
    sprites.get();  // rethrows the worker's failure
  } catch (const std::exception& e) {
    std::fprintf(stderr, "assetgen: %s\n", e.what());
    return 1;
  }
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("assetgen: assets written to %s in %.2f s\n", root.c_str(), secs);
  return 0;
}
