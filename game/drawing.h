// Game drawing: the layers of a game frame (background, sparks, floor,
// after-images, ball, spikes, numbers, awards, head-up display, right-hand
// display, bullets) and the "Game Over" picture. The play loop calls them in
// frame order; sparks and awards also move here, as they are drawn.
#pragma once
#include "media/base/mstring.h"

namespace game {

// pass 0: the current stage at alpha 1 - NextStageFade; pass 1: the next
// stage's look at alpha NextStageFade (the caller sets the alpha).
void DrawBackgroundRows(int pass);
// Five sub-steps: every spark is drawn, then moved; sparks off screen go.
void StepParticles();
void DrawFloorRows(int pass);
// Shifts the history one place and draws every sixth entry.
void ShiftAndDrawTrail(int pass);
void DrawBall();
// A spike with its top-left at (x, y); frame of "spikes.png".
void DrawSpike(int x, int y, int frame);
void DrawSpikeNumbers();
void StepAwards();
void DrawComboBarAndScore();
// The right-hand display; the charge rule runs between the empty slots and
// the shots, so a shot gained this frame is shown at once.
void DrawRightDisplay();
// "Hold <move key> to roll, let go to brake, <fire key> to fire", with the
// player's own keys; drawn at the foot of the screen until the player has
// passed kHintThorns thorns in all (Setup.ini keeps the count).
media::Str ControlsHint();
void DrawControlsHint();
// Bullets move, leave when off the play area, and are drawn.
void StepBullets();
void DrawGameOver();
// While a replay plays: whose game it is and how to leave, at the top left.
void DrawReplayBanner();

}  // namespace game
