// The score file: the line format read back exactly, merges that lose no
// game, damaged and unreadable files, and a write that survives a kill.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "media/platform/files.h"
#include "media/platform/paths.h"
#include "scores/online.h"
#include "scores/scorefile.h"
#include "scores/scores.h"
#include "scores/scramble.h"
#include "support/harness.h"

namespace {

namespace fs = std::filesystem;
using scores::ScoreList;

std::shared_ptr<scores::Scores> Record(int64_t score, const std::string& name, int64_t stamp,
                                       int mode = 0) {
  auto r = std::make_shared<scores::Scores>();
  r->Score = score;
  r->Name = name;
  r->Timestamp = stamp;
  r->GameMode = mode;
  r->Level = 2;
  r->GameFlags = 1;
  r->Badges = 5;
  for (int i = 1; i <= 30; ++i) r->Best[static_cast<size_t>(i)] = i * 7 + static_cast<int>(score % 5);
  return r;
}

std::vector<std::string> Names() {
  std::vector<std::string> names;
  for (const auto& r : ScoreList) names.push_back(r->Name);
  return names;
}

void WriteRaw(const std::string& bytes) {
  std::ofstream(scores::ScoreFileName, std::ios::binary) << bytes;
}

std::string Line(const std::string& text, const std::string& key = "") {
  return scores::Scramble(text, key) + "\r\n";
}

class ScoreFile : public ::testing::Test {
 protected:
  void SetUp() override {
    scores::BuildDefaultKey();
    dir_ = std::make_unique<harness::ScratchDir>("scorefile");
    Fresh();
  }
  // A new run of the program: nothing in memory.
  static void Fresh() {
    scores::ResetScores();
    scores::ResetOnline();
    scores::ResetScoreFile();
  }
  std::unique_ptr<harness::ScratchDir> dir_;
};

TEST_F(ScoreFile, SavedRecordsLoadBackExactlyNewestFirst) {
  scores::OnlineName = "ada";
  scores::OnlinePassword = "s3cret";
  const auto older = Record(120, "Bob", 1000);
  const auto newer = Record(90, "A|lice | x", 2000);  // "|" inside the name
  newer->Best[1] = 17;  // the slot right after the separator
  newer->Quit = 1;
  scores::AddScore(older);
  scores::AddScore(newer);
  scores::AddScore(Record(500, "From the server", 3000, -1));  // never written
  const auto saved = scores::SaveScores();
  ASSERT_TRUE(saved.ok) << saved.note;
  EXPECT_EQ(saved.records, 2);

  Fresh();
  const auto loaded = scores::LoadScores();
  EXPECT_TRUE(loaded.ok);
  EXPECT_EQ(loaded.skipped, 0);
  ASSERT_EQ(Names(), (std::vector<std::string>{"A|lice | x", "Bob"}));
  EXPECT_EQ(scores::RecordText(*ScoreList.First()), scores::RecordText(*newer));
  EXPECT_EQ(scores::RecordText(*ScoreList.Last()), scores::RecordText(*older));
  EXPECT_EQ(ScoreList.First()->Best[1], 17);
  EXPECT_EQ(scores::PlayerName, "A|lice | x");
  EXPECT_EQ(scores::OnlineName, "ada");
  EXPECT_EQ(scores::OnlinePassword, "s3cret");
}

// The password is everything after the name: one with a "|" in it (the
// login form once let it through) comes back whole, from an older file as
// after a save.
TEST_F(ScoreFile, CredentialsReadBackWhole) {
  struct Case {
    const char* what;
    std::string line, name, password;
  };
  const Case cases[] = {
      {"plain", "ada|s3cret", "ada", "s3cret"},
      {"a bar in the password", "ada|pa|ss", "ada", "pa|ss"},
      {"bars at its ends", "ada||x|", "ada", "|x|"},
      {"no password", "ada|", "ada", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    WriteRaw(Line(c.line, scores::GameCode));
    scores::LoadScores();
    EXPECT_EQ(scores::OnlineName, c.name);
    EXPECT_EQ(scores::OnlinePassword, c.password);
    ASSERT_TRUE(scores::SaveScores().ok);
    Fresh();
    scores::LoadScores();
    EXPECT_EQ(scores::OnlineName, c.name);
    EXPECT_EQ(scores::OnlinePassword, c.password);
  }
}

TEST_F(ScoreFile, LinesFromOtherWritersReadAsTheFormatSays) {
  const std::string sep = scores::BestSeparator;
  WriteRaw(Line("kim|pw", scores::GameCode) +
           Line("77|  Neg  |-3|500|-4|1|-2|0" + sep + "1|-2|3") +  // negatives become positive
           Line("12|Short|1|400") +                                 // missing fields read 0
           "\r\n");                                                  // an empty line
  const auto report = scores::LoadScores();
  EXPECT_EQ(report.skipped, 0);
  ASSERT_EQ(ScoreList.Count(), 2);
  const auto& neg = *ScoreList.First();
  EXPECT_EQ(neg.Name, "Neg");
  EXPECT_EQ(neg.Badges, 3);
  EXPECT_EQ(neg.Level, 4);
  EXPECT_EQ(neg.GameFlags, 2);
  EXPECT_EQ((std::vector<int>{neg.Best[1], neg.Best[2], neg.Best[3], neg.Best[4]}),
            (std::vector<int>{1, 2, 3, 0}));
  EXPECT_EQ(ScoreList.Last()->Level, 0);
  EXPECT_EQ(scores::PlayerName, "Neg");
}

TEST_F(ScoreFile, OnlyTheCredentialsLineKeepsTheCredentialsAndNoRecords) {
  scores::AddScore(Record(5, "InMemory", 10));
  WriteRaw(Line("kim|pw", scores::GameCode));
  scores::LoadScores();
  EXPECT_EQ(scores::OnlineName, "kim");
  EXPECT_EQ(Names(), std::vector<std::string>{"InMemory"});  // a game of this run stays
  EXPECT_EQ(scores::PlayerName, "Player");
}

// The file gives names back trimmed; a game of this run filed under a name
// with blanks at its ends is still the same game as its copy in the file.
TEST_F(ScoreFile, AReloadKeepsTheGamesOfThisRunOnceEach) {
  struct Case {
    const char* what;
    std::vector<std::string> names;  // filed in this order
  };
  const Case cases[] = {
      {"plain names", {"First", "Second", "Third"}},
      {"blanks at the ends", {"Bob ", " Ann", "  Cy  "}},
      // "Zo\xEB \u0141u \u65E5\u672C" as the name entry keeps it: the
      // characters above 255 dropped, the blanks beside them kept.
      {"dropped characters next to blanks", {"Zo\xEB u ", "a|b ", " |"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
    Fresh();
    scores::AddScore(Record(10, c.names[0], 100));
    scores::SaveScores();
    scores::AddScore(Record(20, c.names[1], 200));  // after each game the file is written ...
    scores::SaveScores();
    scores::AddScore(Record(30, c.names[2], 300));  // ... but say this one was not yet
    scores::LoadScores();                           // "Apply" reopens the display
    EXPECT_EQ(Names(), (std::vector<std::string>{c.names[2], c.names[1], c.names[0]}));
    scores::LoadScores();
    EXPECT_EQ(ScoreList.Count(), 3);
    ASSERT_TRUE(scores::SaveScores().ok);  // the next save writes each game once
    Fresh();
    scores::LoadScores();
    EXPECT_EQ(ScoreList.Count(), 3);
  }
}

TEST_F(ScoreFile, TwoCopiesOfTheGameLoseNoGameAndPrunedRecordsStayPruned) {
  // Copy A starts and reads the shared file.
  scores::AddScore(Record(1, "Old", 50));
  scores::AddScore(Record(2, "Pruned", 60));
  scores::SaveScores();
  Fresh();
  scores::LoadScores();
  // Copy B (simulated by writing the file behind A's back) adds a game.
  const std::string sep = scores::BestSeparator;
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(media::ReadFileBytes(scores::ScoreFileName, bytes));
  std::string file(bytes.begin(), bytes.end());
  file += Line(scores::RecordText(*Record(3, "FromB", 70)));
  WriteRaw(file);
  // A prunes one record and files its own game.
  for (const auto& r : ScoreList)
    if (r->Name == "Pruned") ScoreList.Remove(r);
  scores::AddScore(Record(4, "FromA", 80));
  ASSERT_TRUE(scores::SaveScores().ok);
  Fresh();
  scores::LoadScores();
  EXPECT_EQ(Names(), (std::vector<std::string>{"FromA", "FromB", "Old"}));
}

TEST_F(ScoreFile, DamagedFilesLoadWhatTheyCanAndAreKeptBeforeTheFirstSave) {
  std::mt19937 rng(7);
  std::string randomBytes(4000, '\0');
  for (char& c : randomBytes) c = static_cast<char>(rng());
  const std::string good = Line(scores::RecordText(*Record(9, "Good", 90)));
  struct Case {
    const char* what;
    std::string bytes;
    int records;
    bool kept;
  };
  const Case cases[] = {
      {"empty", "", 0, false},
      {"random bytes", randomBytes, 0, true},
      {"a damaged line among good ones", Line("a|b", scores::GameCode) + good +
                                             "0123456789ABCDEF0123456789ABCDEF\r\n" +
                                             Line(scores::RecordText(*Record(8, "Also", 80))), 2, true},
      {"a line of 100,000 characters", std::string(100000, '7') + "\r\n" + good, 1, true},
      {"CR-only line ends", scores::Scramble("a|b", scores::GameCode) +
                                "\r" + scores::Scramble(scores::RecordText(*Record(9, "Good", 90)), "") + "\r",
       1, false},
      {"LF-only line ends", scores::Scramble("a|b", scores::GameCode) + "\n" +
                                scores::Scramble(scores::RecordText(*Record(9, "Good", 90)), "") + "\n",
       1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
    Fresh();
    WriteRaw(c.bytes);
    const auto loaded = scores::LoadScores();
    EXPECT_TRUE(loaded.ok);
    EXPECT_EQ(ScoreList.Count(), c.records);
    EXPECT_EQ(loaded.skipped > 0, c.kept);
    ASSERT_TRUE(scores::SaveScores().ok);
    EXPECT_EQ(media::PathType("nuscores.dat.damaged") == 1, c.kept);
    if (c.kept) {
      EXPECT_EQ(harness::ReadFile("nuscores.dat.damaged"), c.bytes);  // nothing destroyed
      ASSERT_TRUE(scores::SaveScores().ok);  // the new file is clean: nothing more kept
      EXPECT_EQ(media::PathType("nuscores.dat.damaged.2"), 0);
    }
    Fresh();
    EXPECT_EQ(scores::LoadScores().skipped, 0);
    EXPECT_EQ(ScoreList.Count(), c.records);
  }
}

// The game's folder is read-only (root writes anywhere, so the check is
// stood in for): the player's file lives in the data folder, and a score
// file a copy left in the game folder when it ran in place is carried into
// it once, without being written.
TEST_F(ScoreFile, AFileBesideAReadOnlyGameIsCarriedOnceIntoThePlayersFile) {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  const std::string dataHomeBefore = dataHome ? dataHome : "";
  const std::string xdg = fs::current_path().string() + "/xdgdata";
  setenv("XDG_DATA_HOME", xdg.c_str(), 1);
  const std::string own = xdg + "/thornwick/nuscores.dat";
  const std::string a = Line(scores::RecordText(*Record(1, "Old A", 10)));
  const std::string b = Line(scores::RecordText(*Record(2, "Old B", 20)));
  struct Case {
    const char* what;
    std::string old;    // the file beside the assets
    std::string mine;   // the player's file before, or "" for none
    std::vector<std::string> names;
    std::string name;   // the credentials afterwards
    bool damaged;
  };
  const Case cases[] = {
      {"records and credentials", Line("old|pw1", scores::GameCode) + a + b, "", {"Old B", "Old A"}, "old", false},
      {"beside a player's file an older copy made",
       Line("old|pw1", scores::GameCode) + a + b,
       Line("me|pw2", scores::GameCode) + Line(scores::RecordText(*Record(3, "Mine", 30))) + a,
       {"Mine", "Old B", "Old A"}, "me", false},
      {"damaged", Line("old|pw1", scores::GameCode) + a + "0123456789ABCDEF0123456789ABCDEF\r\n", "",
       {"Old A"}, "old", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
    Fresh();
    media::SetFilesWritableCheck([](const media::Str&) { return false; });
    media::SetUpUserFolders(fs::current_path().string() + "/");
    ASSERT_EQ(scores::ScoreFilePath(), own);
    WriteRaw(c.old);
    if (!c.mine.empty()) std::ofstream(own, std::ios::binary) << c.mine;
    const auto loaded = scores::LoadScores();
    EXPECT_TRUE(loaded.ok);
    EXPECT_EQ(Names(), c.names);
    EXPECT_EQ(scores::OnlineName, c.name);
    EXPECT_EQ(harness::ReadFile(scores::ScoreFileName), c.old);  // never written
    EXPECT_EQ(fs::exists(own + ".damaged"), c.damaged);
    if (c.damaged) {
      EXPECT_EQ(harness::ReadFile(own + ".damaged"), c.old);
    }
    // The player's file holds them now: a new run reads them from it, and
    // the old file is not read again (a record pruned stays pruned).
    Fresh();
    scores::LoadScores();
    EXPECT_EQ(Names(), c.names);
    ScoreList.Remove(ScoreList.Last());
    ASSERT_TRUE(scores::SaveScores().ok);
    Fresh();
    scores::LoadScores();
    EXPECT_EQ(ScoreList.Count(), static_cast<int>(c.names.size()) - 1);
  }
  media::ResetUserFolders();
  if (dataHome) setenv("XDG_DATA_HOME", dataHomeBefore.c_str(), 1);
  else unsetenv("XDG_DATA_HOME");
}

TEST_F(ScoreFile, AFileThatCannotBeReadOrReplacedLeavesTheTableInMemory) {
  fs::create_directory(scores::ScoreFileName);  // neither readable as a file nor replaceable
  scores::AddScore(Record(5, "Mine", 10));
  const auto loaded = scores::LoadScores();
  EXPECT_FALSE(loaded.ok);
  EXPECT_FALSE(loaded.note.empty());
  const auto saved = scores::SaveScores();
  EXPECT_FALSE(saved.ok);
  EXPECT_FALSE(saved.note.empty());
  EXPECT_EQ(Names(), std::vector<std::string>{"Mine"});
}

TEST_F(ScoreFile, AKillDuringTheWriteLeavesTheOldOrTheNewFile) {
  for (int i = 0; i < 1500; ++i) scores::AddScore(Record(i, "Name" + std::to_string(i), i));
  ASSERT_TRUE(scores::SaveScores().ok);
  const int before = ScoreList.Count();
  std::mt19937 rng(11);
  for (int round = 0; round < 8; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int k = 0;; ++k) {
        scores::AddScore(Record(100000 + k, "More", 100000 + k));
        scores::SaveScores();
      }
    }
    usleep(2000 + rng() % 40000);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    Fresh();
    const auto loaded = scores::LoadScores();
    ASSERT_EQ(loaded.skipped, 0) << "round " << round;
    EXPECT_GE(ScoreList.Count(), before);
  }
}

}  // namespace
