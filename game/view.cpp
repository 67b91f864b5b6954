// The game's view offset.
#include "game/view.h"

namespace game {

float ViewOffsetX = 0;

}  // namespace game
