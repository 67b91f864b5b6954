// The whole program headless: start-up, the loading hold, the title menu left
// with Escape, and the closing sequence ending the process.
#include "app/program.h"
#include "engine/frame.h"
#include "engine/mainflow.h"
#include "support/engine_support.h"
#include "media/platform/clock.h"
#include "media/platform/files.h"
#include "media/headless/headless.h"
#include "media/platform/keys.h"
#include "ui/screens.h"

namespace {

namespace hl = media::headless;

class EndToEndMainFlow : public enginetest::DataTreeTest {
 protected:
  void ResetState() override { enginetest::ResetEngineState(app::ResetAll); }
};

TEST_F(EndToEndMainFlow, RunsFromStartUpToTheEndOfTheProcess) {
  MakeTree();
  media::ChangeDir(root_);
  // Nothing is presented during the hold: the first title frame comes after it.
  int first_title_flip_ms = -1, flips_at_end_of_startup = -1;
  hl::OnFlip([&](int) {
    if (flips_at_end_of_startup >= 0 && first_title_flip_ms < 0)
      first_title_flip_ms = media::Millisecs();
    return true;
  });
  const bool ended = harness::RunUntilEnd([&] {
    engine::StartUp();
    flips_at_end_of_startup = hl::FlipCount();
    EXPECT_GE(media::Millisecs(), 2500);
    harness::HoldKey(media::key::Escape, media::Millisecs() + 200);
    ui::TitleMenu();  // the rest of RunProgram
    harness::HoldKey(media::key::Space, media::Millisecs() + 500);  // the farewell's key
    ui::CloseProgram();
  });
  EXPECT_TRUE(ended);
  EXPECT_GE(first_title_flip_ms, 2500);
  const auto log = Log();
  ASSERT_GE(log.size(), 8u);
  EXPECT_EQ(log[0], "Brenwick's Orvane Engine");
  EXPECT_TRUE(enginetest::HasLine(log, "Finished Loading"));
}

TEST_F(EndToEndMainFlow, WithoutAFilesFolderItRunsWhereItStarted) {
  harness::ScratchDir empty("mainflow_nofiles");
  EXPECT_TRUE(harness::RunUntilEnd([] {
    engine::StartUp();
    harness::HoldKey(media::key::Escape, media::Millisecs() + 200);
    ui::TitleMenu();
    harness::HoldKey(media::key::Space, media::Millisecs() + 500);
    ui::CloseProgram();
  }));
  EXPECT_EQ(media::CurrentDir(), empty.path());
  const auto log = harness::ReadLines("Debug.txt");
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log[0], "Brenwick's Orvane Engine");
}

}  // namespace
