// The headless harness: every test that draws, reads input or runs screens
// starts the media services headless through it. The clock is virtual, input
// is scripted (media/headless/headless.h), drawing goes offscreen through the software
// driver, and EndProgram unwinds back to the test as ProgramEnded.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "media/render/graphics.h"
#include "media/headless/headless.h"
#include "media/platform/platform.h"
#include "support/golden.h"

namespace harness {

// Thrown by the EndProgram hook; carries nothing but the fact.
struct ProgramEnded {};
// Thrown when a run goes past its frame budget (a screen that never leaves).
struct FrameBudgetExceeded {};

// Starts the headless back end (once per process) and wipes scripted input,
// the clock and the display before each test.
void StartHeadless();

// Opens an offscreen display of the given size with a virtual resolution.
void OpenDisplay(int width = 800, int height = 600, float vwidth = 1280, float vheight = 960);

// Runs body; true when it ended the program through EndProgram. A run that
// presents more than max_flips frames, or waits longer in virtual time than
// that many frames take, is stopped and counts as false, so a screen that
// never leaves fails its test instead of hanging it.
bool RunUntilEnd(const std::function<void()>& body, int max_flips = 100000);

// Holds a key down from the virtual time at_ms for hold_ms, then lets it go
// (screens that act on a held key, not on a hit, see it for several frames).
void HoldKey(int code, int at_ms, int hold_ms = 100);

// Reads a file into a string ("" when missing).
std::string ReadFile(const std::string& path);
std::vector<std::string> ReadLines(const std::string& path);  // CR LF / LF split

// A scratch folder for one test, made empty, made current while the guard
// lives, and the previous folder restored afterwards.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& name);
  ~ScratchDir();
  const std::string& path() const { return path_; }

 private:
  std::string path_, previous_;
};

// Test fixture base: StartHeadless in SetUp.
class HeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override { StartHeadless(); }
};

}  // namespace harness
