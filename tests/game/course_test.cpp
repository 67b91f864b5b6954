// The course: where spikes stand at game start, that the fixed paths repeat
// whatever the clock, and that "Random" does not.
#include <array>

#include "game_fixture.h"

namespace {

using namespace gametest;
using Columns = std::array<int, game::kColumnCount>;

// Sets the mode and the headless clock before StartGame, since the course is built there, and
// returns a copy of the whole column array as it stands at game start.
Columns StartColumns(int mode, int clock) {
  game::Choice.GameMode = mode;
  media::headless::SetClock(clock);
  game::StartGame();
  return game::G.course.ColumnValue;
}

// Every column appended while a game runs for frames frames at full speed.
std::vector<int> AppendedColumns(int mode, int clock, int frames) {
  game::Choice.GameMode = mode;
  media::headless::SetClock(clock);
  game::StartGame();
  // Holding Right keeps the course scrolling, so new columns keep being appended during the loop.
  media::headless::PressKey(kRight);
  std::vector<int> appended;
  float offset = 0;
  for (int f = 0; f < frames; ++f) {
    EXPECT_TRUE(game::PlayFrame());
    // A rise in ColumnOffset is taken as the sign that a column arrived, and the new column is
    // read at index 100.
    if (game::G.course.ColumnOffset > offset) appended.push_back(game::G.course.ColumnValue[100]);
    offset = game::G.course.ColumnOffset;
  }
  media::headless::ReleaseKey(kRight);
  return appended;
}

// Each test gets GameTest's fresh game, scratch directory and sound recorder.
class CourseTest : public GameTest {};

TEST_F(CourseTest, FixedPathsPlaceSixteenSpikesWithRisingHeights) {
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    const Columns c = StartColumns(mode, 777);
    int spikes = 0;
    for (int i = 0; i < game::kColumnCount; ++i) {
      const int v = c[static_cast<size_t>(i)];
      // Spikes stand only at columns 5, 11, 17 and so on; every other column must start empty.
      if (i % 6 != 5) {
        EXPECT_EQ(v, 0) << "column " << i;
        continue;
      }
      ++spikes;
      // The cap rises with the spike count: spikes 1 to 9 reach at most 2, spikes 10 to 15 at most
      // 4, and the 16th at most 6.
      const int maxHeight = spikes <= 9 ? 2 : (spikes <= 15 ? 4 : 6);
      EXPECT_GE(v, 1) << "column " << i;
      EXPECT_LE(v, maxHeight) << "column " << i;
    }
    EXPECT_EQ(spikes, 16);
  }
}

TEST_F(CourseTest, FixedPathHeightsAreThoseOfThePath) {
  // Columns 5, 11, ..., 95 as the generator gives them for each path.
  const std::array<int, 16> kPathA = {1, 2, 2, 2, 2, 1, 1, 1, 1, 2, 3, 3, 4, 4, 4, 1};
  const std::array<int, 16> kPathB = {1, 1, 1, 1, 1, 2, 2, 2, 2, 4, 1, 1, 2, 2, 3, 4};
  for (int mode : {0, 1}) {
    const Columns c = StartColumns(mode, 31337);
    const auto& want = mode == 0 ? kPathA : kPathB;
    for (size_t k = 0; k < 16; ++k)
      EXPECT_EQ(c[5 + 6 * k], want[k]) << "mode " << mode << " spike " << k;
  }
}

TEST_F(CourseTest, FixedPathsRepeatWhateverTheClock) {
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    // Two clocks far apart must give the same start course and the same columns appended over 400
    // frames.
    EXPECT_EQ(StartColumns(mode, 0), StartColumns(mode, 987654));
    const auto first = AppendedColumns(mode, 5, 400);
    const auto second = AppendedColumns(mode, 4242424, 400);
    // Over 60 appended columns makes sure the comparison covers real scrolling, not two empty
    // lists.
    EXPECT_GT(first.size(), 60u);
    EXPECT_EQ(first, second);
  }
  // Modes 0 and 1 must still be two different paths.
  EXPECT_NE(StartColumns(0, 0), StartColumns(1, 0));
}

TEST_F(CourseTest, RandomDiffersFromGameToGame) {
  EXPECT_NE(StartColumns(2, 1000), StartColumns(2, 2000));
  EXPECT_NE(AppendedColumns(2, 1000, 300), AppendedColumns(2, 2000, 300));
}

TEST_F(CourseTest, UndecidedColumnTakesAFixedHeightOnceInTheWindow) {
  game::StartGame();
  // Columns 30 and 24 hold 20 and 40; after one frame, column 24, which lies inside columns 0 to
  // 25, must hold a height from 1 to 9.
  SetCourse({{30, 20}, {24, 40}});
  ASSERT_TRUE(Frames(1));
  const int v = game::G.course.ColumnValue[24];
  EXPECT_GE(v, 1);
  EXPECT_LE(v, 9);
  EXPECT_EQ(game::G.course.ColumnValue[30], 20);  // outside columns 0-25: still undecided
  ASSERT_TRUE(Frames(5));
  // Once decided, the height stays the same over later frames.
  EXPECT_EQ(game::G.course.ColumnValue[24], v);
}

TEST_F(CourseTest, StagesAdvanceFadeAndCapHeights) {
  game::StartGame();
  media::headless::PressKey(kRight);
  const int caps[4] = {9, 19, 29, 39};
  int lastStage = 0;
  bool sawHalfFade = false, sawOutOfReach = false;
  for (int f = 0; f < 5 * 1020 + 1500; ++f) {
    ASSERT_TRUE(game::PlayFrame());
    const auto& s = game::G.state;
    ASSERT_GE(s.Stage, lastStage);
    // Stage never goes back and never skips a stage.
    ASSERT_LE(s.Stage - lastStage, 1);
    lastStage = s.Stage;
    // Below stage 4, MaxHeight stays within that stage's cap; at stage 4 StageDistance stays 0.
    if (s.Stage < 4) EXPECT_LE(game::G.course.MaxHeight, caps[s.Stage]);
    else EXPECT_EQ(s.StageDistance, 0);
    if (s.NextStageFade == 0.5f) sawHalfFade = true;
    EXPECT_GE(s.NextStageFade, 0);
    EXPECT_LE(s.NextStageFade, 1);
    // Any value from 41 to 49 counts as out of reach, and at least one must appear during the run.
    for (int v : game::G.course.ColumnValue)
      if (v >= 41 && v <= 49) sawOutOfReach = true;
  }
  EXPECT_EQ(lastStage, 4);
  EXPECT_TRUE(sawHalfFade);  // 19200 pixels into a stage
  EXPECT_TRUE(sawOutOfReach);
}

}  // namespace
