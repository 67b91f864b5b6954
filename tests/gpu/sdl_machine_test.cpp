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

// Xvfb offers only Mesa's software OpenGL: the machine reads its renderer
// string from a hidden window and the display set-up would take it for a
// software rasterizer. The probe leaves nothing behind: the OpenGL driver
// opens afterwards as usual.
TEST_F(SdlMachine, ReadsWhatItsOpenGLDrawsWith) {
  const media::Str renderer = media::OpenGLRenderer();
  EXPECT_FALSE(renderer.empty());
  EXPECT_TRUE(media::IsSoftwareRenderer(renderer)) << renderer;
  EXPECT_EQ(media::OpenGLRenderer(), renderer);
  EXPECT_FALSE(media::GraphicsOpen());
  media::SetGraphicsDriver(0);
  ASSERT_TRUE(media::OpenGraphics(64, 48, 0, 0, 0));
  media::Cls();
  media::FlipDisplay(0);
  media::CloseGraphics();
}

}  // namespace
