// The replay's byte form and the replay folder beside the score file.
#include <gtest/gtest.h>

#include <string>

#include "media/platform/files.h"
#include "scores/replay.h"
#include "scores/replay_store.h"
#include "scores/scorefile.h"
#include "scores/scores.h"
#include "support/harness.h"

namespace {

using scores::Replay;
using scores::ReplayEvent;

// Puts values at the edges of their range in every field: negative bullet coordinates, the two
// extreme 32-bit residuals, a name with a byte above 127 and a "|", and a score of 2^40. The
// record's mode, level and flags are copied from the replay's.
Replay Sample() {
  Replay r;
  r.version = "0.1";
  r.rules = 0xC0FFEE11;
  r.fieldWidth = 1600;
  r.fieldHeight = 900;
  r.mode = 1;
  r.level = 2;
  r.flags = 5;
  r.phases.assign(101, 0);
  for (size_t i = 0; i < r.phases.size(); ++i) r.phases[i] = static_cast<int>(i * 37 % 361);
  r.bullets = {{176, 520, -26, 0}, {-40, 900, 0, 32}};
  r.frames = 7200;
  r.seedResiduals = {2147483000, 1, -1, 0, 300, -2147483647 - 1};
  r.events = {{1, ReplayEvent::Kind::kControls, scores::kControlRun, 0, 0},
              {1, ReplayEvent::Kind::kField, 0, 1280, 960},
              {95, ReplayEvent::Kind::kControls, scores::kControlRun | scores::kControlFire, 0, 0},
              {7200, ReplayEvent::Kind::kQuit, 0, 0, 0}};
  r.record.Score = int64_t{1} << 40;
  r.record.Timestamp = 20261213124500;
  r.record.Badges = 3;
  r.record.Name = "Zo\xEB |x";
  for (int i = 1; i <= 30; ++i) r.record.Best[static_cast<size_t>(i)] = i * 1000 - 5;
  r.record.Quit = 1;
  r.record.GameMode = r.mode;
  r.record.Level = r.level;
  r.record.GameFlags = r.flags;
  return r;
}

// Decodes into a throwaway replay; callers use only the verdict and the reason left in error.
bool Decodes(const std::string& bytes, std::string& error) {
  Replay r;
  return scores::DecodeReplay(bytes, r, error);
}

TEST(ReplayBytes, RoundTripKeepsEveryField) {
  const Replay r = Sample();
  const std::string bytes = scores::EncodeReplay(r);
  Replay back;
  std::string error;
  ASSERT_TRUE(scores::DecodeReplay(bytes, back, error)) << error;
  // Re-encoding the decoded replay must give the same bytes, which also covers fields not compared
  // one by one below.
  EXPECT_EQ(scores::EncodeReplay(back), bytes);
  EXPECT_EQ(back.version, r.version);
  EXPECT_EQ(back.rules, r.rules);
  EXPECT_EQ(back.phases, r.phases);
  EXPECT_EQ(back.bullets, r.bullets);
  EXPECT_EQ(back.seedResiduals, r.seedResiduals);
  EXPECT_EQ(back.events, r.events);
  EXPECT_EQ(back.record.Name, r.record.Name);
  EXPECT_EQ(back.record.Score, r.record.Score);
  EXPECT_EQ(back.record.Best, r.record.Best);
  EXPECT_EQ(back.record.GameMode, 1);
}

TEST(ReplayBytes, DamagedTruncatedAndForeignBytesAreRefusedWithAReason) {
  const std::string good = scores::EncodeReplay(Sample());
  std::string error;
  // Every cut short of the whole.
  for (size_t n = 0; n < good.size(); ++n) {
    // Every prefix, the empty one included, must be refused with a reason.
    EXPECT_FALSE(Decodes(good.substr(0, n), error)) << n;
    EXPECT_FALSE(error.empty());
  }
  // Every single flipped bit.
  for (size_t i = 0; i < good.size(); ++i) {
    std::string bad = good;
    bad[i] ^= 1;
    // A single flipped bit anywhere must be caught, including in the trailing check bytes.
    EXPECT_FALSE(Decodes(bad, error)) << i;
  }
  struct Case {
    std::string bytes;
    const char* says;
  } cases[] = {
      {"PK\x03\x04 not a replay at all", "not a replay"},
      {good.substr(0, 4) + "\x07" + good.substr(5), "another version"},
      {good + "x", "damaged"},
      {std::string(scores::kMaxReplayBytes + 1, 'T'), "larger"},
  };
  // The cases show that the byte at index 4 holds the format version, that one byte past a valid
  // replay counts as damage, and that anything over kMaxReplayBytes is refused by its size alone.
  for (const Case& c : cases) {
    EXPECT_FALSE(Decodes(c.bytes, error));
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

TEST(ReplayBytes, ImpossibleCountsAreRefusedBeforeAnythingIsAllocated) {
  // Hand-made bodies with a valid checksum: the counts lie.
  const auto sealed = [](std::string body) {
    // Appends the 32-bit FNV-1a hash of the body, least significant byte first, so the checksum is
    // valid and only the counts are wrong.
    uint32_t h = 2166136261u;
    for (const char c : body) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    for (int i = 0; i < 4; ++i) body.push_back(static_cast<char>((h >> (8 * i)) & 0xFF));
    return body;
  };
  const std::string head = std::string("TWRP\x01", 5) + std::string("\x03" "0.1", 4) + std::string(4, '\0') +
                           std::string("\x80\x14\xc0\x0f\x00\x00\x00", 7);  // 1280, 960, mode, level, flags
  std::string error;
  // A billion column phases in a few bytes.
  EXPECT_FALSE(Decodes(sealed(head + "\x80\x94\xeb\xdc\x03"), error));
  // Five bytes cannot hold the number of phases they declare, so the decoder must answer
  // "impossible" rather than reserve room for them.
  EXPECT_NE(error.find("impossible"), std::string::npos) << error;
  // A game longer than an hour.
  EXPECT_FALSE(Decodes(sealed(head + std::string("\x00\x00", 2) + "\xff\xff\xff\x0f"), error));
  // The frame count here goes past the hour the decoder allows, so it is refused as "longer".
  EXPECT_NE(error.find("longer"), std::string::npos) << error;
  // An event after the last frame.
  Replay late = Sample();
  // EncodeReplay writes the event frame as given, so this replay passes the checksum and is
  // refused only because its last event is one frame past the end.
  late.events.back().frame = late.frames + 1;
  EXPECT_FALSE(Decodes(scores::EncodeReplay(late), error));
  EXPECT_NE(error.find("past its end"), std::string::npos) << error;
}

TEST(ReplayBytes, ATwoMinuteGameOfBusyPlayFitsInFourKilobytes) {
  // Two minutes at full speed: a column (and a clock seed) every 5.5 frames
  // with up to 3 ms of jitter, the controls changing twice a second.
  Replay r = Sample();
  // 7200 frames at sixty a second make two minutes.
  r.frames = 7200;
  r.seedResiduals.clear();
  // 7200 * 2 / 11 = 1309 residuals, one per 5.5 frames, each between -3 and 3.
  for (int k = 0; k < 7200 * 2 / 11; ++k) r.seedResiduals.push_back(k % 7 - 3);
  r.events.clear();
  // Events fall at frames 1, 31, ..., 7171, giving 240 control changes that cycle through four
  // values.
  for (int f = 1; f < 7200; f += 30) r.events.push_back({f, ReplayEvent::Kind::kControls, (f / 30) % 4, 0, 0});
  // Together that is about 1,549 entries in under 4096 bytes, fewer than three bytes each on
  // average.
  EXPECT_LT(scores::EncodeReplay(r).size(), 4096u);
}

TEST(ReplayBytes, SeedsPredictedAtSixtyFramesASecondWrapLikeTheClock) {
  // Sixty frames at sixty a second add 1000 ms, so from frame 10 to frame 70 the seed 1000 becomes
  // 2000.
  EXPECT_EQ(scores::PredictSeed(1000, 10, 70), 2000);
  // 2147483000 plus 1000 passes the 32-bit maximum and wraps negative. The residual taken against
  // that wrapped prediction must still give back -2147483000.
  const int wrapped = scores::PredictSeed(2147483000, 0, 60);
  EXPECT_EQ(scores::SeedFromResidual(scores::SeedResidual(-2147483000, wrapped), wrapped), -2147483000);
  // The residual is the actual seed minus the prediction: 2005 - 2000 = 5.
  EXPECT_EQ(scores::SeedResidual(2005, scores::PredictSeed(1000, 10, 70)), 5);
}

class ReplayFolder : public harness::HeadlessTest {
 protected:
  // Each test starts in a fresh scratch folder with the score table and score-file state reset, so
  // replays and records saved by one test do not reach another.
  void SetUp() override {
    harness::HeadlessTest::SetUp();
    scratch_ = std::make_unique<harness::ScratchDir>("replays");
    scores::ResetScores();
    scores::ResetScoreFile();
  }
  void TearDown() override {
    // Scores are reset before the scratch folder is dropped.
    scores::ResetScores();
    scratch_.reset();
  }
  std::unique_ptr<harness::ScratchDir> scratch_;
};

TEST_F(ReplayFolder, AReplayIsFoundByItsRecordAndBelongsToIt) {
  const Replay r = Sample();
  media::Str note;
  ASSERT_TRUE(scores::SaveReplay(r, note)) << note;
  // The file name joins the record's Timestamp and Score; 2^40 is 1099511627776.
  EXPECT_EQ(scores::ReplayPathFor(r.record), "replays/20261213124500-1099511627776.replay");
  scores::ReplayLookup found = scores::FindReplay(r.record);
  ASSERT_EQ(found.status, scores::ReplayLookup::Status::kReady) << found.message;
  EXPECT_EQ(scores::EncodeReplay(found.replay), scores::EncodeReplay(r));

  // Another record with the same timestamp and score is not this game.
  scores::Scores other = r.record;
  // The same timestamp and score give the same file name, so FindReplay must compare the record
  // stored inside the file to report kUnfit.
  other.Name = "Someone";
  found = scores::FindReplay(other);
  EXPECT_EQ(found.status, scores::ReplayLookup::Status::kUnfit);
  EXPECT_NE(found.message.find("another game"), std::string::npos);

  // A record without a replay has none; a damaged file says so.
  other = r.record;
  // Score 5 names a file that does not exist yet, so the lookup reports kNone. Once the magic and
  // version bytes are written there followed by garbage, the lookup reports damage instead.
  other.Score = 5;
  EXPECT_EQ(scores::FindReplay(other).status, scores::ReplayLookup::Status::kNone);
  ASSERT_TRUE(media::WriteFileBytesSafely(scores::ReplayPathFor(other), "TWRP\x01garbage"));
  found = scores::FindReplay(other);
  EXPECT_EQ(found.status, scores::ReplayLookup::Status::kUnfit);
  EXPECT_NE(found.message.find("damaged"), std::string::npos) << found.message;
}

TEST_F(ReplayFolder, PruningKeepsTheReplaysOfTheTableAndLeavesOtherFilesAlone) {
  Replay kept = Sample(), gone = Sample();
  // A timestamp one higher gives the second replay its own file name.
  gone.record.Timestamp += 1;
  media::Str note;
  ASSERT_TRUE(scores::SaveReplay(kept, note));
  ASSERT_TRUE(scores::SaveReplay(gone, note));
  ASSERT_TRUE(media::WriteFileBytesSafely("replays/notes.txt", "mine"));
  scores::AddScore(std::make_shared<scores::Scores>(kept.record));

  // Only the file of gone is removed, because its record is not in the table. notes.txt is left
  // alone, and a second pass removes nothing.
  EXPECT_EQ(scores::PruneReplays(), 1);
  // In these checks, PathType gives 1 for an existing file and 0 for none.
  EXPECT_EQ(media::PathType(scores::ReplayPathFor(kept.record)), 1);
  EXPECT_EQ(media::PathType(scores::ReplayPathFor(gone.record)), 0);
  EXPECT_EQ(media::PathType("replays/notes.txt"), 1);
  EXPECT_EQ(scores::PruneReplays(), 0);
}

TEST_F(ReplayFolder, AGameTooLongForAReplayIsNotKeptAndSaysSo) {
  Replay r = Sample();
  // A game one frame over kMaxReplayFrames must be refused with a note and must leave no file
  // behind.
  r.frames = scores::kMaxReplayFrames + 1;
  media::Str note;
  EXPECT_FALSE(scores::SaveReplay(r, note));
  EXPECT_NE(note.find("too long"), std::string::npos) << note;
  EXPECT_EQ(media::PathType(scores::ReplayPathFor(r.record)), 0);
}

}  // namespace
