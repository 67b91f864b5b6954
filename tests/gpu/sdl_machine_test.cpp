// The SDL machine in a real window (under Xvfb) draws the scene the headless
// machine draws in tests/media, on the same software driver: the picture must
// be the same golden image, so what the headless tests see is what a player
// sees.
#include "display_fixture.h"
#include "media/render/graphics.h"
#include "support/golden.h"
#include "support/machine_scene.h"

namespace {

using SdlMachine = gputest::DisplayTest;

TEST_F(SdlMachine, DrawsTheSharedSceneLikeTheHeadlessMachine) {
  media::SetGraphicsDriver(2);
  ASSERT_TRUE(media::OpenGraphics(harness::kSceneW, harness::kSceneH, 0, 0, 0));
  for (int f = 0; f < harness::kSceneFrames; ++f) {
    harness::DrawMachineSceneFrame(f);
    if (f + 1 < harness::kSceneFrames) media::FlipDisplay(0);
  }
  const media::PixmapPtr shot = media::GrabPixmap(0, 0, harness::kSceneW, harness::kSceneH);
  ASSERT_TRUE(shot);
  EXPECT_TRUE(harness::MatchesGolden(*shot, "machine_scene"));
  media::CloseGraphics();
}

}  // namespace
