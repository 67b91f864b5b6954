// Scoring: passing a spike column (combos, super runs, close passes, the
// award and the spark burst), shooting a spike, turning charge into shots,
// and the running spike numbers.
#pragma once
#include "game/objects.h"

namespace game {

// Column 1 (value v, screen x columnX) has just been passed.
void PassColumn(int v, int columnX);
// The bullet has destroyed the fixed spike of column i.
void ShootSpike(int i, const std::shared_ptr<Bullet>& bullet);
// Once a frame: a full meter becomes a shot while fewer than five are held.
void ChargeShots();
// The number under the first occupied column of the window this frame.
int FirstSpikeLabel();

}  // namespace game
