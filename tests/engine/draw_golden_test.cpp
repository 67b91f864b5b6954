// The drawing kit's text placement and the backdrop with the software
// driver, compared with golden images pixel for pixel.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/backdrop.h"
#include "engine/display.h"
#include "engine/draw.h"
#include "media/render/graphics.h"
#include "support/harness.h"

namespace {

class Graphics : public harness::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    harness::OpenDisplay(320, 120, 320, 120);
    media::SetOrigin(0, 0);
    engine::ResetDrawState();
  }
};

TEST_F(Graphics, TextAlignmentGolden) {
  harness::OpenDisplay(320, 120, 320, 120);
  media::Cls();
  media::SetImageFont(nullptr);  // the built-in font
  engine::ResetDrawState();
  engine::SetDrawColour(255, 0, 0);
  media::DrawRect(160, 0, 1, 120);  // the alignment line
  engine::SetDrawColour(255, 255, 255);
  engine::DrawTextAligned(160, 20, "Left edge", 0, 0);
  engine::DrawTextAligned(160, 50, "Centred", 1, 1);
  engine::DrawTextAligned(160, 80, "Right edge", 2, 2);
  engine::SetDrawScale(2);
  engine::DrawTextAligned(160, 86, "x2", 1, 0);
  EXPECT_TRUE(harness::MatchesGolden(media::headless::Screen(), "text_alignment"));
}

TEST_F(Graphics, BackdropGolden) {
  harness::OpenDisplay(800, 600, 1280, 960);
  engine::Display = engine::DisplayState{};
  engine::BackdropColour = {0.0f, 0.2f, 1.0f};
  engine::BackdropTarget = {1.0f, 0.3f, 0.2f};
  media::Cls();
  for (int i = 0; i < 8; ++i) engine::DrawBackdrop();  // the tint drifts toward the target
  EXPECT_NEAR(engine::BackdropColour[0], 1.0f - std::pow(15.0f / 16.0f, 8.0f), 1e-4);
  EXPECT_TRUE(harness::MatchesGolden(media::headless::Screen(), "backdrop"));
}

}  // namespace
