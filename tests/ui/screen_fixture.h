// Shared set-up of the screen tests: a headless 800 x 600 display with the
// 1280 x 960 virtual screen, the generated fonts, icons and logos loaded,
// and a scratch tree (root/269 current, root/Common the build's assets) in
// which Setup.ini, Debug.txt and screenshots land.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/assets.h"
#include "engine/display.h"
#include "engine/frame.h"
#include "engine/log.h"
#include "media/platform/files.h"
#include "media/headless/headless.h"
#include "media/platform/input.h"
#include "support/harness.h"
#include "ui/front_end.h"

namespace screentest {

class ScreenTest : public harness::HeadlessTest {
 protected:
  void SetUp() override {
    harness::HeadlessTest::SetUp();
    ui::ResetFrontEnd();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("ui_") + info->test_suite_name() + "." + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    scratch_ = std::make_unique<harness::ScratchDir>(name);
    std::filesystem::create_directory_symlink(std::string(THORNWICK_BUILD_DIR) + "/Files/Common", "Common");
    std::filesystem::create_directory("269");
    media::ChangeDir("269/");
    harness::OpenDisplay(800, 600, 1280, 960);
    engine::Display.DisplayOpen = 1;  // no loading screen
    LoadCommonAssets();
    engine::OpenLog(Root() + "/Debug.txt");
    engine::Frame.ShowDebug = 0;
    engine::Frame.LastFrameMillis = media::Millisecs();
  }
  void TearDown() override {
    engine::CloseLog();
    scratch_.reset();
  }

  const std::string& Root() const { return scratch_->path(); }
  std::vector<std::string> Log() { return harness::ReadLines(Root() + "/Debug.txt"); }

 private:
  // Loaded once per process and handed back after every reset.
  static void LoadCommonAssets() {
    static engine::Assets cached;
    static bool loaded = false;
    if (!loaded) {
      engine::LoadCommonObjects();
      cached = engine::Loaded;
      loaded = true;
    }
    engine::Loaded = cached;
  }

  std::unique_ptr<harness::ScratchDir> scratch_;
};

}  // namespace screentest
