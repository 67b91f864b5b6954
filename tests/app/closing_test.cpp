// The program closed while the display is being opened (the loading screen,
// the engine test): the closing screen's save removes the crash marker, so
// only a real crash moves the next start to another driver.
#include <filesystem>

#include "app/program.h"
#include "engine/display.h"
#include "engine/log.h"
#include "engine/settings.h"
#include "media/headless/headless.h"
#include "media/platform/files.h"
#include "media/platform/keys.h"
#include "support/engine_support.h"

namespace {

namespace fs = std::filesystem;
using engine::Settings;

class EndToEndClose : public enginetest::DataTreeTest {
 protected:
  void ResetState() override { enginetest::ResetEngineState(app::ResetAll); }
  void SetUp() override {
    DataTreeTest::SetUp();
    MakeTree();
    // A slow machine ends the engine test after two loads; its result does
    // not matter here.
    media::headless::SetDrawCost(0.05);
  }
  bool Marker() { return fs::exists(GameFolder() + "/crash.dat"); }
};

TEST_F(EndToEndClose, OrderlyCloseWhileLoadingRemovesTheMarker) {
  for (int flip : {1, 3}) {  // the loading screen, a frame of the engine test
    SCOPED_TRACE(flip);
    media::headless::ResetScript();
    media::ChangeDir(GameFolder());
    media::headless::AtFlip(media::headless::FlipCount() + flip, [] {
      media::headless::RequestClose();
      harness::HoldKey(media::key::Space, media::Millisecs() + 300);  // ends the farewell
    });
    EXPECT_TRUE(harness::RunUntilEnd([] { engine::ApplyGraphicsSettings(); }));
    EXPECT_FALSE(Marker());
    EXPECT_EQ(Settings[engine::GfxEngine], 0);
    engine::OpenLog(Files() + "/Debug.txt");
  }
}

}  // namespace
