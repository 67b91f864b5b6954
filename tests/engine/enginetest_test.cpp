// The engine test on simulated machines: the headless clock charges a cost
// per drawn quad, so the measured rate falls with the load exactly as the
// cost says, and each outcome of the budgets can be reached.
#include <memory>
#include <set>

#include "engine/assets.h"
#include "engine/display.h"
#include "engine/enginetest.h"
#include "engine/frame.h"
#include "engine/log.h"
#include "engine/settings.h"
#include "support/engine_support.h"
#include "media/platform/files.h"
#include "media/headless/headless.h"

namespace {

using engine::Frame;
using engine::Settings;

struct Outcome {
  std::vector<std::string> log;
  int main = 0, glow = 0, particles = 0, target = 0, ess = 0, flips = 0;
};

class EngineTestTest : public enginetest::DataTreeTest {
 protected:
  // Where a simulated machine pays for its quads: as they are drawn (a
  // software rasterizer on the program thread) or on a presentation device
  // that works while the program waits (a GPU, or a GL with its own threads).
  enum class CostAt { Drawing, Presentation };
  static constexpr int kIntroFrames = 30;
  std::set<int> slowGroups;  // groups of measurement frames disturbed

  Outcome Run(double costPerQuad, int essBefore, CostAt where = CostAt::Drawing) {
    media::ChangeDir(Files());
    engine::OpenLog("Debug.txt");
    harness::OpenDisplay(800, 600, 1280, 960);
    engine::Display.VirtualWidth = 1280;
    engine::Display.VirtualHeight = 960;
    // Blank sheets stand in for the logos and the icon sheet: drawing them
    // costs the same as drawing the real ones.
    engine::Loaded.IconsUnfiltered = media::TImage::Create(16, 16, 64, 1);
    engine::Loaded.EngineLogo = media::TImage::Create(256, 96, 1, 3);
    engine::Loaded.SiteLogo = media::TImage::Create(192, 64, 1, 3);
    Settings[engine::ESS] = essBefore;
    Frame.LastFrameMillis = media::Millisecs();
    media::headless::SetDrawCost(where == CostAt::Drawing ? costPerQuad : 0.0);
    media::headless::SetPresentCost(where == CostAt::Presentation ? costPerQuad : 0.0);
    const int flipsBefore = media::headless::FlipCount();
    // The injected disturbances: every frame of a slow group takes 40 ms
    // longer (groups of eight frames counted from 0 after the 30 of the intro).
    auto running = std::make_shared<bool>(true);
    media::headless::OnFlip([this, flipsBefore, running](int flip) {
      const int frame = flip - flipsBefore - kIntroFrames - 1;
      if (*running && frame >= 0 && slowGroups.count(frame / 8)) media::headless::AdvanceClock(40);
      return *running;
    });
    engine::EngineTest(60, 2);
    *running = false;
    engine::CloseLog();
    media::headless::SetPresentCost(0.0);
    Outcome o;
    o.log = harness::ReadLines("Debug.txt");
    o.main = Frame.DrawLimit[1];
    o.glow = Frame.DrawLimit[2];
    o.particles = Frame.DrawLimit[3];
    o.target = Frame.TargetFPS;
    o.ess = Settings[engine::ESS];
    o.flips = media::headless::FlipCount() - flipsBefore;
    return o;
  }
};

std::vector<std::string> ExpectedLog(int aim, int main, int glow, int particles, bool overwritten) {
  std::vector<std::string> log = {"Starting Engine Test",
                                  "Aiming for " + std::to_string(aim) + ",2",
                                  "Test Complete",
                                  "",
                                  "Engine Test Results",
                                  "",
                                  "\tMaximum Sprites Allowed for " + std::to_string(aim) +
                                      " Frames Per Second",
                                  "\tMain sprites : " + std::to_string(main),
                                  "\tGlowy Sprites : " + std::to_string(glow),
                                  "\tParticles : " + std::to_string(particles),
                                  ""};
  if (overwritten) log.push_back("Settings Overwritten, Set to Default Lower Limits at 30fps.");
  log.push_back("");
  return log;
}

// A machine that holds 60 frames per second at every load.
TEST_F(EngineTestTest, FastMachineGetsTheFullBudgets) {
  Frame.ShowDebug = 1;
  const Outcome o = Run(0.0, 0);
  EXPECT_EQ(o.log, ExpectedLog(60, 8000, 8000, 4000, false));
  EXPECT_EQ(o.main, 8000);
  EXPECT_EQ(o.glow, 8000);
  EXPECT_EQ(o.particles, 4000);
  EXPECT_EQ(o.target, 60);
  EXPECT_EQ(o.ess, 0);
  EXPECT_EQ(o.flips, 30 + 40 * 8);  // intro, then 8 frames at each of 40 loads
  EXPECT_EQ(Frame.ShowDebug, 0);
}

// The cost per quad fixes where the rate drops: a frame is paced to 15 ms,
// and a load of n sprites (plus about a hundred quads of backdrop and logos)
// costs n x cost ms, so 3000 sprites at 0.005 ms still fit and 3500 do not.
TEST_F(EngineTestTest, MiddleMachineKeepsSixtyWithItsOwnBudgets) {
  const Outcome o = Run(0.005, 0);
  EXPECT_EQ(o.log, ExpectedLog(60, 1200, 1200, 600, false));
  EXPECT_EQ(o.target, 60);
  EXPECT_EQ(o.ess, 0);
  EXPECT_EQ(o.flips, 30 + 8 * 8);  // loads 500..3500; 3500 failed twice and ended it
}

// best = 2000: main 800 is raised to 1000 with the switch to 30 and ESS.
TEST_F(EngineTestTest, BudgetBelowTheFloorSwitchesToSlowSystemMode) {
  const Outcome o = Run(0.0072, 0);
  EXPECT_EQ(o.log, ExpectedLog(60, 800, 800, 400, true));
  EXPECT_EQ(o.main, 1000);
  EXPECT_EQ(o.glow, 800);
  EXPECT_EQ(o.particles, 400);
  EXPECT_EQ(o.target, 30);
  EXPECT_EQ(o.ess, 1);
}

// Too slow even at the first load: 500 neither counts nor stops the test,
// 1000 stops it with best 0, and every budget takes its floor.
TEST_F(EngineTestTest, SlowMachineGetsTheFloors) {
  const Outcome o = Run(0.05, 0);
  EXPECT_EQ(o.log, ExpectedLog(60, 0, 0, 0, true));
  EXPECT_EQ(o.main, 1000);
  EXPECT_EQ(o.glow, 500);
  EXPECT_EQ(o.particles, 250);
  EXPECT_EQ(o.target, 30);
  EXPECT_EQ(o.ess, 1);
  EXPECT_EQ(o.flips, 30 + 3 * 8);  // 1000 measured twice
}

// Already in slow-system mode: the test aims at 30 (held while a frame takes
// at most 35 ms: 3000 sprites at 0.01 ms, not 3500) and always reports the
// overwritten settings, even with budgets above the floors.
TEST_F(EngineTestTest, SlowSystemModeAimsAtThirty) {
  const Outcome o = Run(0.01, 1);
  EXPECT_EQ(o.log, ExpectedLog(30, 1200, 1200, 600, true));
  EXPECT_EQ(o.main, 1200);
  EXPECT_EQ(o.target, 30);
  EXPECT_EQ(o.ess, 1);
}

// A machine whose cost sits in presentation measures like one whose cost
// sits in drawing: the frame service hands the drawing over before it waits,
// so the device's work overlaps the wait instead of following it. (Overlap
// also hides the wait's one forced millisecond, so the device may hold one
// load step more; without the hand-over it would hold far less.)
TEST_F(EngineTestTest, CostInPresentationMeasuresLikeCostInDrawing) {
  for (const double cost : {0.005, 0.0072, 0.05}) {
    SCOPED_TRACE(cost);
    const Outcome drawing = Run(cost, 0, CostAt::Drawing);
    engine::ResetFrameService();
    const Outcome presenting = Run(cost, 0, CostAt::Presentation);
    engine::ResetFrameService();
    EXPECT_GE(presenting.main, drawing.main);
    EXPECT_LE(presenting.main, drawing.main + 200);  // one load step of 500, as a budget
    EXPECT_EQ(presenting.target, drawing.target);
    EXPECT_EQ(presenting.ess, drawing.ess);
  }
}

// One disturbance (here 40 ms more on each frame of one group of eight, as
// another process taking the processor would cost) is measured again and
// changes nothing; a load that misses twice in a row ends the test as before.
// The machine holds 7500 sprites (0.002 ms a quad; 8000 misses both times).
// Groups count from 0: loads 500..4500 are groups 0..8, load 5000 group 9.
TEST_F(EngineTestTest, ALoadThatMissesIsMeasuredOnceMore) {
  struct Case {
    const char* name;
    std::set<int> slow;
    int main, groups;
  };
  const Case cases[] = {
      {"undisturbed", {}, 3000, 17},
      {"one slow group at 5000", {9}, 3000, 18},
      {"5000 slow twice in a row", {9, 10}, 1800, 11},  // best 4500
      {"5000 and 5500 slow once each", {9, 11}, 3000, 19},
      {"the warm-up load 500 slow", {0}, 3000, 17},  // never repeated, never ends it
      {"1000 slow twice: below the floor", {1, 2}, 1000, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    enginetest::ResetEngineState();
    slowGroups = c.slow;
    const Outcome o = Run(0.002, 0);
    EXPECT_EQ(o.main, c.main);
    EXPECT_EQ(o.flips, kIntroFrames + c.groups * 8);
    const bool slow = c.main == 1000;
    EXPECT_EQ(o.log, ExpectedLog(60, slow ? 0 : c.main, slow ? 0 : c.main, slow ? 0 : c.main / 2, slow));
    EXPECT_EQ(o.target, slow ? 30 : 60);
    EXPECT_EQ(o.ess, slow ? 1 : 0);
  }
}

}  // namespace
