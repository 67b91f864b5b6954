// Reading the score server's replies: the login verdict and message of the
// day, a fetched table, and whether the local best would place in it.
#include <gtest/gtest.h>

#include <climits>
#include <random>

#include "media/base/mstring.h"
#include "scores/online_reply.h"

namespace {

using scores::MotdLines;
using scores::ParseTableReply;

// "Score|Name|Badges|Stamp|Level|Mode|Flags|Quit" then Best 1..30 = b, b+1, ...
std::string Entry(int64_t score, const std::string& name, int mode = 0, int best = 1) {
  std::string t = std::to_string(score) + "|" + name + "|3|20240101|0|" + std::to_string(mode) + "|0|0\n";
  for (int i = 0; i < 30; ++i) t += std::to_string(best + i) + (i < 29 ? "|" : "");
  return t;
}

std::string Table(int entries, int64_t top = 1000) {
  std::string t;
  for (int i = 0; i < entries; ++i) t += (i ? "\n" : "") + Entry(top - 10 * i, "P" + std::to_string(i));
  return t;
}

TEST(OnlineReply, SplitFieldsAgreesWithFieldOfButGivesALoneFieldOnce) {
  const char* texts[] = {"a|b|c", "  a|b|  ", "|", "||x|", "alone", "", " \n a|b \n", "a||b"};
  for (const char* text : texts) {
    const auto fields = scores::SplitFields(text, '|', 100);
    const bool lone = std::string(text).find('|') == std::string::npos;
    for (int n = 1; n <= static_cast<int>(fields.size()) + 2; ++n) {
      const std::string expected = media::FieldOf(text, "|", n);
      if (n <= static_cast<int>(fields.size())) {
        EXPECT_EQ(fields[static_cast<size_t>(n - 1)], expected) << text << n;
      } else if (!(lone && n == 2)) {
        EXPECT_EQ(expected, "-+-") << text << n;
      }
    }
    if (lone) {
      EXPECT_EQ(fields.size(), 1u) << text;  // FieldOf repeats it as field 2
    }
  }
  EXPECT_EQ(scores::SplitFields("a|b|c|d", '|', 2), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(scores::SplitFields("a|b", '|', 0).empty());
}

TEST(OnlineReply, LoginVerdict) {
  const struct {
    const char* reply;
    bool ok;
  } cases[] = {{"Password Correct|motd", true}, {"Welcome!|motd", true}, {"Welcome!", true},
               {"Password Correct", true},      {"Welcome|x", false},   {"password correct|x", false},
               {"WRONG PASSWORD", false},       {"", false},            {" Welcome!|x", false}};
  for (const auto& c : cases) EXPECT_EQ(scores::LoginSucceeded(c.reply), c.ok) << c.reply;
}

TEST(OnlineReply, MessageOfTheDayLines) {
  // One line is shown once, lines are trimmed, the first empty line ends it.
  EXPECT_EQ(MotdLines("Welcome!|Live server"), (std::vector<std::string>{"Live server"}));
  EXPECT_EQ(MotdLines("Password Correct|  one \n two\nthree  "),
            (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_EQ(MotdLines("Welcome!|a\n\nb"), (std::vector<std::string>{"a"}));
  EXPECT_EQ(MotdLines("Welcome!|a\n  \nb"), (std::vector<std::string>{"a", "", "b"}));  // blank, not empty
  EXPECT_EQ(MotdLines("Welcome!|a|b"), (std::vector<std::string>{"a"}));
  EXPECT_TRUE(MotdLines("Welcome!").empty());  // no "|": no message
  EXPECT_TRUE(MotdLines("Welcome!|").empty());
  std::string many = "Welcome!|";
  for (int i = 1; i <= 25; ++i) many += "line " + std::to_string(i) + "\n";
  const auto lines = MotdLines(many);
  ASSERT_EQ(lines.size(), 19u);
  EXPECT_EQ(lines.front(), "line 1");
  EXPECT_EQ(lines.back(), "line 19");
  // A mebibyte of lines costs one pass and keeps 19.
  std::string huge = "Welcome!|";
  while (huge.size() < (1u << 20)) huge += "x\n";
  EXPECT_EQ(MotdLines(huge).size(), 19u);
}

TEST(OnlineReply, TablesOfThirtyThreeAndMore) {
  const auto full = ParseTableReply(Table(30));
  EXPECT_FALSE(full.page);
  ASSERT_EQ(full.entries, 30);
  ASSERT_EQ(full.records.size(), 30u);
  const scores::Scores& first = *full.records[0];
  EXPECT_EQ(first.Score, 1000);
  EXPECT_EQ(first.Name, "P0");
  EXPECT_EQ(first.Badges, 3);
  EXPECT_EQ(first.Timestamp, 20240101);
  EXPECT_EQ(first.GameMode, ~0);  // stored as an online record
  EXPECT_EQ(first.Best[1], 1);
  EXPECT_EQ(first.Best[30], 30);
  EXPECT_EQ(full.records[29]->Score, 710);

  EXPECT_EQ(ParseTableReply(Table(31)).entries, 30);  // the 31st is not read
  EXPECT_EQ(ParseTableReply(Table(3)).entries, 3);
  EXPECT_EQ(ParseTableReply("HTTP junk\nno bars here\n\n").entries, 0);
  for (const char* page : {"<html><head><title>404</title></head></html>", "<HEAD>", "x|y\n<Head>"}) {
    const auto t = ParseTableReply(page);
    EXPECT_TRUE(t.page) << page;
    EXPECT_TRUE(t.records.empty()) << page;
  }
}

TEST(OnlineReply, FieldsOutOfTheOrdinary) {
  const struct {
    const char* reply;
    int64_t score;
    const char* name;
    int32_t badges, level, mode, best1, best30;
  } cases[] = {
      // negative magnitudes, the mode complemented
      {"-5| Ann |-7|1|-2|-1|0|0\n-4|2", -5, "Ann", 7, 2, ~1, 4, 0},
      // the one 32-bit value without a positive partner, and wrapping
      {"18446744073709551615|B|-2147483648|1|4294967297|2147483647|0|0\n", -1, "B", INT32_MAX, 1, ~INT32_MAX, 0, 0},
      // no statistics line at all, fields missing from the head
      {"7|C", 7, "C", 0, 0, ~0, 0, 0},
      // a line without "|" in the statistics' place
      {"8|D|1|1|1|1|1|1\n123", 8, "D", 1, 1, ~1, 123, 0},
      // more head fields than eight: the ninth is not glued to Quit
      {"9|E|1|1|1|1|1|1|junk|more\n", 9, "E", 1, 1, ~1, 0, 0},
  };
  for (const auto& c : cases) {
    const auto t = ParseTableReply(c.reply);
    ASSERT_EQ(t.records.size(), 1u) << c.reply;
    const scores::Scores& r = *t.records[0];
    EXPECT_EQ(r.Score, c.score) << c.reply;
    EXPECT_EQ(r.Name, c.name) << c.reply;
    EXPECT_EQ(r.Badges, c.badges) << c.reply;
    EXPECT_EQ(r.Level, c.level) << c.reply;
    EXPECT_EQ(r.GameMode, c.mode) << c.reply;
    EXPECT_EQ(r.Best[1], c.best1) << c.reply;
    EXPECT_EQ(r.Best[30], c.best30) << c.reply;
  }
  EXPECT_EQ(ParseTableReply("9|E|1|1|1|1|1|1|junk\n").records[0]->Quit, 1);
  // Lines without "|" are skipped, the entries after them still read.
  const auto gaps = ParseTableReply("no bar\nstats\n" + Entry(5, "F"));
  ASSERT_EQ(gaps.entries, 1);
  EXPECT_EQ(gaps.records[0]->Name, "F");
}

TEST(OnlineReply, HostileRepliesStayBounded) {
  // 10,000 "|" fields, a line of 100,000 characters, a mebibyte of bytes.
  std::string bars = "1|";
  for (int i = 0; i < 10000; ++i) bars += std::to_string(i) + "|";
  const auto b = ParseTableReply(bars + "\n" + bars);
  ASSERT_EQ(b.records.size(), 1u);
  EXPECT_EQ(b.records[0]->Name, "0");
  EXPECT_EQ(b.records[0]->Best[30], 28);
  const auto longName = ParseTableReply("1|" + std::string(100000, 'n') + "|0|0|0|0|0|0");
  ASSERT_EQ(longName.records.size(), 1u);
  EXPECT_EQ(longName.records[0]->Name.size(), 100000u);

  std::mt19937 rng(12);
  std::string bytes(1 << 20, '\0');
  for (char& c : bytes) c = static_cast<char>(rng() & 0xFF);
  const auto junk = ParseTableReply(bytes);
  EXPECT_LE(junk.entries, 30);
  std::string lines;
  while (lines.size() < (1u << 20)) lines += "1|x\n";
  EXPECT_EQ(ParseTableReply(lines).entries, 30);
}

TEST(OnlineReply, TheLocalBestPlacesWhenTheTableHasRoomOrAWorseRecord) {
  scores::Scores mine;
  const struct {
    std::string reply;
    int64_t score;
    bool places;
  } cases[] = {
      {Table(30, 1000), 709, false},  // below all thirty
      {Table(30, 1000), 710, true},   // ties the last
      {Table(30, 1000), 5000, true},
      {Table(3, 1000), 1, true},      // room left
      {"<html><head></head></html>", 1, true},
      {"not a table", 1, true},       // no entries read: room
      {"", 1, false},                 // nothing came back
      {" \n \n", 1, false},
  };
  for (const auto& c : cases) {
    mine.Score = c.score;
    EXPECT_EQ(scores::WouldPlace(ParseTableReply(c.reply), mine), c.places) << c.reply.substr(0, 30) << c.score;
  }
}

}  // namespace
