// The headless machine draws the shared scene; tests/gpu draws the same on
// the SDL machine, and both must match the same golden image.
#include "support/harness.h"
#include "support/machine_scene.h"

namespace {

TEST(HeadlessMachine, DrawsTheSharedSceneLikeTheSdlMachine) {
  harness::StartHeadless();
  harness::OpenDisplay(harness::kSceneW, harness::kSceneH, harness::kSceneW, harness::kSceneH);
  for (int f = 0; f < harness::kSceneFrames; ++f) {
    harness::DrawMachineSceneFrame(f);
    if (f + 1 < harness::kSceneFrames) media::FlipDisplay(0);
  }
  EXPECT_TRUE(harness::MatchesGolden(media::headless::Screen(), "machine_scene"));
  media::CloseGraphics();
}

}  // namespace
