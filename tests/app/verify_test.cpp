// "thornwick --verify REPLAY", run as a player or the score server would:
// the real program, the real pictures, a replay recorded here.
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "app/program.h"
#include "engine/frame.h"
#include "engine/mainflow.h"
#include "game/objects.h"
#include "game/play.h"
#include "game/replay.h"
#include "media/headless/headless.h"
#include "media/platform/files.h"
#include "media/platform/keys.h"
#include "scores/replay.h"
#include "support/harness.h"

namespace {

namespace hl = media::headless;

// status stays -1 when the command could not be started or the child did not exit normally; out
// holds stdout and stderr together, merged by the 2>&1 in the command.
struct Outcome {
  int status = -1;
  std::string out;
};

// Runs the built program through the shell with the path in single quotes, so spaces in the
// scratch path survive. Output is read in 512-byte chunks until fread returns 0, then pclose gives
// the wait status, from which WIFEXITED and WEXITSTATUS take the exit code.
Outcome Verify(const std::string& path) {
  Outcome run;
  const std::string command = std::string(THORNWICK_BUILD_DIR) + "/thornwick --verify '" + path + "' 2>&1";
  FILE* p = popen(command.c_str(), "r");
  if (!p) return run;
  char buf[512];
  while (const size_t n = fread(buf, 1, sizeof buf, p)) run.out.append(buf, n);
  const int status = pclose(p);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Binary mode writes the encoded replay byte for byte, with no line-ending changes.
void Save(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

class VerifyCommand : public harness::HeadlessTest {
 protected:
  // The reset comes first so state from earlier tests cannot change the recorded game. The rules
  // data is read relative to the build folder, hence the change of folder around it; afterwards
  // the scratch folder is current, so anything written lands there.
  void SetUp() override {
    harness::HeadlessTest::SetUp();
    app::ResetAll();
    scratch_ = std::make_unique<harness::ScratchDir>("verify");
    // The real collision pictures, as the program loads them.
    media::ChangeDir(std::string(THORNWICK_BUILD_DIR) + "/");
    ASSERT_TRUE(engine::LoadRulesData());
    media::ChangeDir(scratch_->path() + "/");
  }
  void TearDown() override { scratch_.reset(); }

  // A game on Path B with the run key held until a thorn is touched.
  static scores::Replay RecordOne() {
    game::Choice.GameMode = 1;
    engine::Frame.PauseState = engine::PauseMode::kInGame;
    // Right stays held for the whole game while Z is tapped on frames 0, 97, 194 and so on; the
    // loop stops when PlayFrame returns false or after 20000 frames.
    hl::PressKey(media::key::Right);
    game::StartGame();
    for (int f = 0; f < 20000 && game::PlayFrame(); ++f) {
      if (f % 97 == 0) hl::TapKey(media::key::Z);
    }
    hl::ReleaseKey(media::key::Right);
    const game::GameResult result = game::FinishGame();
    scores::Scores record;
    record.Name = "Verifier";
    // A fixed timestamp and name keep the record the same on every run.
    record.Timestamp = 20261213143000;
    record.Score = result.totals.GameScore;
    for (size_t i = 1; i <= 30; ++i) record.Best[i] = result.totals.Best[i];
    record.Quit = result.quit ? 1 : 0;
    return game::RecordedReplay(record);
  }

  std::unique_ptr<harness::ScratchDir> scratch_;
};

// Exit status 0 means the replay proves its record, 1 that it replays but disagrees, and 2 that it
// cannot be checked at all.
TEST_F(VerifyCommand, SaysWhetherAReplayProvesItsRecordInItsExitStatus) {
  scores::Replay replay = RecordOne();
  ASSERT_GT(replay.record.Score, 0);
  const std::string dir = scratch_->path() + "/";
  Save(dir + "good.replay", scores::EncodeReplay(replay));
  Outcome run = Verify(dir + "good.replay");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("Match"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("score " + std::to_string(replay.record.Score)), std::string::npos) << run.out;

  replay.record.Score += 50;
  Save(dir + "typed.replay", scores::EncodeReplay(replay));
  run = Verify(dir + "typed.replay");
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find("No match: The score is"), std::string::npos) << run.out;

  // The score goes back so the only difference left is the version, which the program refuses with
  // status 2.
  replay.record.Score -= 50;
  replay.version = "9.9";
  Save(dir + "future.replay", scores::EncodeReplay(replay));
  run = Verify(dir + "future.replay");
  EXPECT_EQ(run.status, 2) << run.out;
  EXPECT_NE(run.out.find("version 9.9"), std::string::npos) << run.out;

  const std::string whole = scores::EncodeReplay(replay);
  // Cutting the last 9 bytes leaves a file that exists but is damaged, while missing.replay is
  // never saved.
  Save(dir + "cut.replay", whole.substr(0, whole.size() - 9));
  for (const auto& [file, says] : {std::pair<std::string, std::string>{"cut.replay", "damaged"},
                                   {"missing.replay", "cannot be read"}}) {
    run = Verify(dir + file);
    EXPECT_EQ(run.status, 2) << run.out;
    EXPECT_NE(run.out.find(says), std::string::npos) << run.out;
  }
}

}  // namespace
