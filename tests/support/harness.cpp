// The headless harness (see harness.h).
#include "support/harness.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "media/headless/headless.h"
#include "media/platform/files.h"

namespace harness {

// The static flag makes backend start-up and the EndProgram hook happen once per process, while
// every call after that still resets the script, the clock, the draw cost, the renderer name and
// the capture of presented frames, so each test starts from virtual time 0.
void StartHeadless() {
  static bool started = false;
  if (!started) {
    media::InitMedia(media::HeadlessBackend());
    // Throwing here unwinds EndProgram's caller back to RunUntilEnd's catch instead of leaving the
    // process.
    media::SetEndProgramHook([] { throw ProgramEnded{}; });
    started = true;
  }
  media::headless::ResetScript();
  media::headless::SetClock(0);
  media::headless::SetDrawCost(0);
  media::headless::SetGLRenderer("");
  media::headless::RefuseDriver(-1);
  media::headless::CapturePresented(false);
}

void OpenDisplay(int width, int height, float vwidth, float vheight) {
  media::SetGraphicsDriver(2);
  media::OpenGraphics(width, height, 0, 60, 0);
  media::SetVirtualResolution(vwidth, vheight);
}

bool RunUntilEnd(const std::function<void()>& body, int max_flips) {
  // The limit is an absolute flip number: with 40 flips already made and max_flips 100, flip 141
  // throws.
  const int limit = media::headless::FlipCount() + max_flips;
  // Shared so both callbacks outlive this call; once it is false they do nothing and the flip hook
  // reports false.
  auto armed = std::make_shared<bool>(true);
  media::headless::OnFlip([limit, armed](int flip) {
    if (!*armed) return false;
    if (flip > limit) throw FrameBudgetExceeded{};
    return true;
  });
  // Waits that present nothing (the closing screen's wait for a key) are
  // bounded by the virtual time those frames would have taken.
  media::headless::At(media::Millisecs() + max_flips * 17, [armed] {
    if (*armed) throw FrameBudgetExceeded{};
  });
  bool ended = false;
  try {
    body();
  } catch (const ProgramEnded&) {
    ended = true;
  } catch (const FrameBudgetExceeded&) {
    // Only these two exceptions are caught; anything else thrown by body passes through to the
    // test.
    ADD_FAILURE() << "the run presented more than " << max_flips << " frames";
  }
  *armed = false;  // the hook unregisters itself at the next flip
  return ended;
}

void HoldKey(int code, int at_ms, int hold_ms) {
  media::headless::At(at_ms, [code] { media::headless::PressKey(code); });
  media::headless::At(at_ms + hold_ms, [code] { media::headless::ReleaseKey(code); });
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::string all = ReadFile(path), line;
  // A '\r' is dropped wherever it stands, so "a\r\nb" and "a\nb" both give {"a", "b"}.
  for (char c : all) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else if (c != '\r') {
      line.push_back(c);
    }
  }
  // A last line without a newline is kept, but a trailing newline adds no empty line.
  if (!line.empty()) lines.push_back(line);
  return lines;
}

ScratchDir::ScratchDir(const std::string& name) {
  previous_ = media::CurrentDir();
  // The process id keeps tests that ctest runs side by side apart.
  path_ = std::string(THORNWICK_BUILD_DIR) + "/scratch/" + name + "." + std::to_string(getpid());
  // Clears whatever an earlier run with the same name and process id left behind.
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
  media::ChangeDir(path_);
}

ScratchDir::~ScratchDir() {
  // The directory is left first because the one removed next is the current one.
  media::ChangeDir(previous_);
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace harness
