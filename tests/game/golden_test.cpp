// One game frame drawn by the software driver, compared pixel for pixel:
// background and floor rows, after-images, ball, spikes with their numbers,
// sparks, awards, the combo bar, the score and the right-hand display.
#include "game_fixture.h"

namespace {

using namespace gametest;

class GameGoldenTest : public GameTest {};

TEST_F(GameGoldenTest, FrameWithSparksAwardsAndDisplay) {
  harness::OpenDisplay(800, 600, 1280, 960);
  LoadTestImages();
  media::headless::CapturePresented(true);
  game::StartGame();
  // Out-of-reach spikes score without ending the game; low ones stand in view.
  SetCourse({{1, 45}, {2, 45}, {3, 45}, {6, 2}, {8, 1}, {10, 3}});
  media::headless::PressKey(kRight);
  while (game::G.state.Passed < 2) ASSERT_TRUE(game::PlayFrame());
  game::G.state.Combo = 30;  // a long combo throws the sparks high
  while (game::G.state.Passed < 3) ASSERT_TRUE(game::PlayFrame());
  media::headless::ReleaseKey(kRight);
  game::G.state.Shots = 2;
  game::G.state.Charge = 40;
  ASSERT_TRUE(Frames(12));
  ASSERT_GT(game::G.ParticleList.Count(), 0);
  ASSERT_EQ(game::G.AwardList.Count(), 3);
  EXPECT_TRUE(harness::MatchesGolden(media::headless::LastPresented(), "game_frame"));
}

}  // namespace
