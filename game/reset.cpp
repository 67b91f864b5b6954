// The game's reset (see reset.h).
#include "game/reset.h"

#include "engine/reset.h"
#include "game/objects.h"
#include "game/play.h"
#include "game/sound.h"

namespace game {

void ResetGame() {
  engine::ResetEngine();
  ResetWorld();
  ResetSelection();
  ResetProfile();
  ResetGameSound();
}

}  // namespace game
