// The score table screens and the title menu's panel: ranking, pruning, the
// upload candidate, and the hiscore and about tabs as the player sees them
// after a start-up that read the score file.
#include <gtest/gtest.h>

#include "engine/assets.h"
#include "engine/display.h"
#include "engine/frame.h"
#include "media/platform/clock.h"
#include "media/platform/files.h"
#include "media/headless/headless.h"
#include "media/platform/keys.h"
#include "scores/online.h"
#include "scores/scorefile.h"
#include "scores/scores.h"
#include "support/engine_support.h"
#include "ui/front_end.h"
#include "ui/scoretable.h"
#include "ui/screens.h"
#include "ui/title.h"

namespace {

namespace hl = media::headless;
using ui::ShowScoreTable;

std::shared_ptr<scores::Scores> Record(int64_t score, int64_t stamp, const std::string& name = "",
                                       int mode = 0) {
  auto r = std::make_shared<scores::Scores>();
  r->Score = score;
  r->Timestamp = stamp;
  r->GameMode = mode;
  r->Name = name.empty() ? "P" + std::to_string(score) : name;
  return r;
}

// Fills list newest first, as the score table is kept.
void Fill(media::ObjList<scores::Scores>& list,
          std::initializer_list<std::shared_ptr<scores::Scores>> records) {
  list.Clear();
  for (const auto& r : records) list.AddLast(r);
  list.Sort(true, [](const scores::Scores& a, const scores::Scores& b) { return a.Compare(b); });
}

std::vector<int64_t> Ranked(const ui::ScoreRanking& k) {
  std::vector<int64_t> scores;
  for (int i = 1; i <= ui::kTableRows; ++i)
    if (k.slot[static_cast<size_t>(i)]) scores.push_back(k.slot[static_cast<size_t>(i)]->Score);
  return scores;
}

TEST(ScoreRanking, KeepsTheBestTwentyFiveAndListOrderForEqualScores) {
  media::ObjList<scores::Scores> list;
  for (int i = 0; i < 26; ++i) list.AddLast(Record(100 + i * 10, 1000 - i));  // newest first
  list.AddLast(Record(99999, 5, "other level"));
  list.Last()->Level = 1;
  const auto k = ui::RankScoreTable(list, 0, 0, 0);
  const auto ranked = Ranked(k);
  ASSERT_EQ(ranked.size(), 25u);
  EXPECT_EQ(ranked.front(), 350);
  EXPECT_EQ(ranked.back(), 110);  // the lowest of 26 is not listed
  EXPECT_EQ(k.maximum, 350);

  const auto newer = Record(50, 20, "newer"), older = Record(50, 10, "older");
  media::ObjList<scores::Scores> equal;
  Fill(equal, {older, newer, Record(10, 30)});
  const auto e = ui::RankScoreTable(equal, 0, 0, 0);
  EXPECT_EQ(e.slot[1], newer);
  EXPECT_EQ(e.slot[2], older);

  media::ObjList<scores::Scores> zeros;
  Fill(zeros, {Record(0, 1), Record(0, 2)});
  EXPECT_EQ(ui::RankScoreTable(zeros, 0, 0, 0).maximum, 1);  // all on the base line
  EXPECT_EQ(ui::RankScoreTable(media::ObjList<scores::Scores>{}, 0, 0, 0).maximum, 1);
}

TEST(ScoreRanking, TheLocalScreenPicksTheUploadCandidateTheOnlineOneDoesNot) {
  ui::TableView = {};
  media::ObjList<scores::Scores> local, online, huge;
  Fill(local, {Record(30, 1), Record(70, 2)});
  EXPECT_EQ(ShowScoreTable(local, 0, 335, 0, 0, 0, 0), 70);
  ASSERT_TRUE(ui::TableView.uploadCandidate);
  EXPECT_EQ(ui::TableView.uploadCandidate->Score, 70);
  Fill(online, {Record(900, 1, "server", ~0)});
  EXPECT_EQ(ShowScoreTable(online, 0, 335, ~0, 0, 0, 0), 900);
  EXPECT_EQ(ui::TableView.uploadCandidate->Score, 70);
  media::ObjList<scores::Scores> none;
  EXPECT_EQ(ShowScoreTable(none, 0, 335, 0, 0, 0, 0), 0);
  EXPECT_EQ(ui::TableView.uploadCandidate->Score, 70);  // an empty variant keeps it
  // Huge stored scores neither overflow the graph nor wrap the result's sign.
  Fill(huge, {Record(INT64_MAX, 1), Record(-5, 2)});
  EXPECT_EQ(ShowScoreTable(huge, 0, 335, 0, 0, 0, 0), -1);
}

class ScoreScreens : public enginetest::DataTreeTest {};

TEST_F(ScoreScreens, AnActiveScreenPrunesAllButTheFiftyNewestAndTheBest) {
  MakeTree();
  harness::OpenDisplay(800, 600, 1280, 960);
  media::ObjList<scores::Scores> list;
  // 60 records newest first; the ten oldest score lowest, so none is among the best.
  for (int i = 0; i < 60; ++i) list.AddLast(Record(i < 50 ? 1000 - i : 10 + i, 100 - i));
  list.AddLast(Record(1, 0, "other variant", 1));
  ShowScoreTable(list, 0, 335, 0, 0, 0, 0);
  EXPECT_EQ(list.Count(), 61);  // inactive: nothing drawn, nothing removed
  ShowScoreTable(list, 0, 335, 0, 0, 0, 1);
  EXPECT_EQ(list.Count(), 51);
  for (const auto& r : list) EXPECT_TRUE(r->Score >= 951 || r->GameMode == 1) << r->Score;

  // Scores far beyond any game draw inside the graph (no overflow on the way).
  media::ObjList<scores::Scores> huge;
  Fill(huge, {Record(INT64_MAX, 3), Record(INT64_MIN, 2), Record(1LL << 40, 1)});
  EXPECT_EQ(ShowScoreTable(huge, 0, 335, 0, 0, 0, 1), -1);
}

// The real program up to the title menu, over a score file written before
// start-up; the panel is captured once it has slid in.
TEST_F(ScoreScreens, HiscoreTabWithADetailBoxAndTheAboutTab) {
  ASSERT_TRUE(enginetest::CopyGeneratedAssets(root_));
  media::ChangeDir(GameFolder());
  const int64_t day = ((2026LL * 12 + 12) * 31 + 12) * 24 * 3600;
  const char* names[] = {"Tess", "Bram", "A very long name that does not fit the list", "Ola", "Ines"};
  for (int i = 0; i < 5; ++i) {
    auto r = Record(40 + 37 * ((i * 3) % 5), day + 3600 * (9 + i), names[i]);
    r->Best[scores::kBestPassed] = 10 + i;
    r->Best[scores::kBestCombo] = 4 + i;
    r->Best[scores::kBestSuperRun] = i;
    r->Best[scores::kBestShot] = 2 * i;
    r->Badges = (1 << 0) | (1 << 3) | (1 << (5 + i));
    scores::AddScore(r);
  }
  scores::OnlineName = "tess";
  ASSERT_TRUE(scores::SaveScores().ok);
  ui::ResetFrontEnd();  // a new run: everything comes from the file
  // The display and the common objects as start-up leaves them at 800 x 600
  // (the start-up benchmark is left out: it only sets budgets).
  harness::OpenDisplay(800, 600, 1280, 960);
  engine::Display.DisplayOpen = 1;
  media::ChangeDir(GameFolder());
  engine::LoadCommonObjects();  // fonts, icons, badges, and last the score file
  engine::LoadGameImages();     // the game logo
  engine::Frame.ShowDebug = 0;

  media::TPixmap hiscores, about;
  hl::CapturePresented(true);
  const int start = hl::FlipCount();
  hl::OnFlip([&](int f) {
    const int flip = f - start;
    if (flip == 200) hl::MoveMouseTo(1000, 384 + 17 * 3 + 5);  // over the third name
    if (flip == 210) hiscores = hl::LastPresented();
    if (flip == 211) hl::PressKey(media::key::Digit3);
    if (flip == 212) hl::ReleaseKey(media::key::Digit3);
    if (flip == 240) about = hl::LastPresented();
    if (flip == 241) hl::PressKey(media::key::Escape);
    return true;
  });
  EXPECT_FALSE(harness::RunUntilEnd([] { ui::TitleMenu(); }));
  EXPECT_GE(hl::FlipCount() - start, 241);
  EXPECT_EQ(scores::ScoreList.Count(), 5);
  EXPECT_EQ(scores::PlayerName, "Ines");
  EXPECT_EQ(ui::Title.tab, ui::TitleTab::kAbout);
  EXPECT_TRUE(harness::MatchesGolden(hiscores, "title_hiscores"));
  EXPECT_TRUE(harness::MatchesGolden(about, "title_about"));
}

}  // namespace
