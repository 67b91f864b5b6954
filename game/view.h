// The game's horizontal view offset (play-field units); 0 outside play.
#pragma once

namespace game {

extern float ViewOffsetX;

}  // namespace game
