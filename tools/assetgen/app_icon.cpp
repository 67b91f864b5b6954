// The desktop icon: the game's own ball of the first stage, rendered afresh
// at each size (not scaled from the 64-pixel sprite), so small sizes stay
// sharp and large ones smooth.
#include <string>

#include "tools/assetgen/assetgen.h"
#include "tools/assetgen/canvas.h"
#include "tools/assetgen/stages.h"

namespace assetgen {

Canvas DrawBall(const StageLook& s, float turn_deg, int size);  // game_sprites.cpp

void GenerateAppIcons(const std::string& root) {
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    const std::string dir = root + "/" + std::to_string(size) + "x" + std::to_string(size) + "/apps";
    MakeDirs(dir);
    SavePng(DrawBall(kStages[0], 0, size).ToPixmap(), dir + "/thornwick.png");
  }
}

}  // namespace assetgen
