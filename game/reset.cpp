// The game's reset (see reset.h).
#include "game/reset.h"

#include "engine/reset.h"
#include "game/objects.h"
#include "game/play.h"
#include "game/replay.h"
#include "game/sound.h"

namespace game {

void ResetGame() {
  engine::ResetEngine();
  ResetWorld();
  ResetSelection();
  ResetProfile();
  ResetGameSound();
  ResetReplay();
}

}  // namespace game
