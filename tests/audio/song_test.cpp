// Song description files, note letters and the music sample set.
#include "support/sound_fixtures.h"
#include "audio/song.h"
#include "media/platform/files.h"
#include "media/base/random.h"
#include "support/harness.h"
#include "tools/sound_encode.h"

namespace {

using audio::Song;

// Each test writes its song as music/t.ini in a fresh scratch folder.
class SongFiles : public harness::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    dir_ = std::make_unique<harness::ScratchDir>(audiotest::ScratchName("song_files"));
    media::MakeDir("music");
  }
  void Write(const std::string& bytes) {
    ASSERT_TRUE(media::WriteFileBytes("music/t.ini", std::vector<uint8_t>(bytes.begin(), bytes.end())));
  }
  std::unique_ptr<harness::ScratchDir> dir_;
};

// counts holds patterns per section in the order DRUMS, CHORDS, BASS, MELODY, ACCOMPANY; the
// stretch codes are -1 with no line, 0 for FALSE, 1 for RANDOM, 2 for RANDOM+ and -2 for DOUBLE.
struct SongCase {
  const char* what;
  std::string text;
  std::array<int, 5> counts;
  std::array<int, 5> stretch;
  int section = -1;          // a pattern to check
  const char* pattern = "";  // its first pattern
};

TEST_F(SongFiles, ReadsSectionsStretchAndPatterns) {
  // Headers match in any case, but only as the whole line in brackets. "[ DRUMS]" and "[DRUMS]
  // kit" are not headers: the first leaves "w" in BASS, the second leaves "1" outside any section.
  // Quotes are dropped and text after the closing quote is kept, so "q w" e"r reads as "q w er".
  const SongCase cases[] = {
      {"mixed-case header", "[dRuMs]\r\n\"1 2 3\"\r\n", {1, 0, 0, 0, 0}, {-1, -1, -1, -1, -1}, 0, "1 2 3"},
      {"header with blanks goes on in the previous section",
       "[BASS]\n\"q\"\n[ DRUMS]\n\"w\"\n", {0, 0, 2, 0, 0}, {-1, -1, -1, -1, -1}, 2, "q"},
      {"quoted trailing blanks are rests", "[MELODY]\n  \"12345   \"  \n", {0, 0, 0, 1, 0},
       {-1, -1, -1, -1, -1}, 3, "12345   "},
      {"lower-case stretch with blanks", "[ACCOMPANY]\nstretch = random+\n", {0, 0, 0, 0, 0},
       {-1, -1, -1, -1, 2}},
      {"every keyword", "[DRUMS]\nSTRETCH FALSE\n[CHORDS]\nStretch=Random\n[BASS]\nSTRETCH DOUBLE\n"
       "[MELODY]\nSTRETCH=RANDOM+\n[ACCOMPANY]\nSTRETCH=RANDOM\nSTRETCH=maybe\n",
       {0, 0, 0, 0, 0}, {0, 1, -2, 2, 1}},
      {"unknown keyword changes nothing", "[BASS]\nSTRETCH = sometimes\n", {0, 0, 0, 0, 0},
       {-1, -1, -1, -1, -1}},
      {"lines before the first header", "STRETCH FALSE\n\"1111\"\n[CHORDS]\n\"qwer\"\n",
       {0, 1, 0, 0, 0}, {-1, -1, -1, -1, -1}, 1, "qwer"},
      {"unknown header keeps the section", "[CHORDS]\n[TEMPO]\n\"qqqq\"\n", {0, 1, 0, 0, 0},
       {-1, -1, -1, -1, -1}, 1, "qqqq"},
      {"header with text after the bracket", "[DRUMS] kit\n\"1\"\n", {0, 0, 0, 0, 0},
       {-1, -1, -1, -1, -1}},
      {"text after the closing quote joins the pattern", "[BASS]\n\"q w\" e\"r\n",
       {0, 0, 1, 0, 0}, {-1, -1, -1, -1, -1}, 2, "q w er"},
      {"empty pattern still counts", "[DRUMS]\n\"\"\n", {1, 0, 0, 0, 0}, {-1, -1, -1, -1, -1}, 0, ""},
      {"comments and blank lines", "; a song\n\n[DRUMS]\nkick on one\n\"1\"\n", {1, 0, 0, 0, 0},
       {-1, -1, -1, -1, -1}, 0, "1"},
      {"empty file", "", {0, 0, 0, 0, 0}, {-1, -1, -1, -1, -1}},
      {"no line end at the end", "[DRUMS]\n\"12\"", {1, 0, 0, 0, 0}, {-1, -1, -1, -1, -1}, 0, "12"},
  };
  for (const SongCase& c : cases) {
    SCOPED_TRACE(c.what);
    Write(c.text);
    // Reading succeeds for any file that exists, even an empty one.
    ASSERT_TRUE(audio::ReadSongFile("t"));
    EXPECT_EQ(Song.PatternCount, c.counts);
    EXPECT_EQ(Song.Stretch, c.stretch);
    if (c.section >= 0) {
      ASSERT_FALSE(Song.Patterns[c.section].empty());
      EXPECT_EQ(Song.Patterns[c.section][0], c.pattern);
    }
  }
}

TEST_F(SongFiles, SectionHoldsAtMost998Patterns) {
  std::string text = "[DRUMS]\n";
  for (int i = 0; i < 1005; ++i) text += "\"" + std::to_string(i % 10) + "\"\n";
  // A section after the cap still reads normally.
  text += "[BASS]\n\"q\"\n";
  Write(text);
  ASSERT_TRUE(audio::ReadSongFile("t"));
  // Lines past the 998th are dropped.
  EXPECT_EQ(Song.PatternCount[audio::DRUMS], 998);
  EXPECT_EQ(Song.Patterns[audio::DRUMS].back(), "7");  // the 998th line: 997 % 10
  EXPECT_EQ(Song.PatternCount[audio::BASS], 1);
}

TEST_F(SongFiles, MissingFileResetsThePool) {
  Write("[DRUMS]\nSTRETCH FALSE\n\"1\"\n");
  ASSERT_TRUE(audio::ReadSongFile("t"));
  // A missing file fails and leaves an empty pool: no patterns, and every stretch back to -1.
  EXPECT_FALSE(audio::ReadSongFile("nothing"));
  EXPECT_EQ(Song.PatternCount, (std::array<int, 5>{0, 0, 0, 0, 0}));
  EXPECT_EQ(Song.Stretch, (std::array<int, 5>{-1, -1, -1, -1, -1}));
}

TEST_F(SongFiles, BinaryJunkIsReadWithoutHarm) {
  using namespace std::string_literals;
  // Embedded zero bytes, lone CRs and a header broken by a zero byte, followed by 20000 random
  // bytes from seed 5.
  std::string junk = "[DRUMS]\n\"12\0\xff\x01 3\"\r\r\n"s + "\0\0\0[BASS\x00]\n\"\xfe\xfd\"\n"s;
  media::SeedRandom(5);
  for (int i = 0; i < 20000; ++i) junk.push_back(char(media::RandInt(0, 255)));
  Write(junk);
  EXPECT_TRUE(audio::ReadSongFile("t"));
  for (int s = 0; s < audio::kSections; ++s) {
    // Whatever the bytes, each count matches its list and stays within kMaxPatterns.
    EXPECT_EQ(Song.PatternCount[s], int(Song.Patterns[s].size()));
    EXPECT_LE(Song.PatternCount[s], audio::kMaxPatterns);
  }
}

TEST(NoteLetters, RatesFollowTheKeyboardRows) {
  // Upper and lower case read the same; 'z', the blank and characters off the note rows, such as
  // 'a' and '1', give rate 0.
  const std::pair<char, double> cases[] = {
      {'q', 1.0},    {'Q', 1.0},   {'z', 0.0},   {'Z', 0.0},   {' ', 0.0},  {'s', 0.5295},
      {'m', 0.944},  {'M', 0.944}, {'2', 1.059}, {'i', 2.0},   {'9', 2.118}, {'[', 2.67},
      {'=', 2.828},  {']', 2.996}, {'u', 1.888}, {'#', 0.0},   {'a', 0.0},   {'1', 0.0},
      {'{', 0.0},    {'\xe9', 0.0}};
  for (auto& [c, rate] : cases) EXPECT_DOUBLE_EQ(audio::NotePitch(c), rate) << c;
  // Only the first letter of a string counts: "ty" reads as 't', 1.498.
  EXPECT_DOUBLE_EQ(audio::NotePitch(media::Str("ty")), 1.498);
  EXPECT_DOUBLE_EQ(audio::NotePitch(media::Str()), 0.0);
  // Every letter is the equal-tempered ratio of its semitone from "q".
  const char upper[] = "q2w3e5t6y7uio0p[=]";
  const int semis[] = {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16, 17, 18, 19};
  for (int i = 0; upper[i]; ++i)
    EXPECT_NEAR(audio::NotePitch(upper[i]), std::pow(2.0, semis[i] / 12.0), 0.002) << upper[i];
}

// Kit 1 sample k goes to slot k, kit 2 sample k to 10 + k, bass k to 20 + k, lead k to 30 + k and
// accompany k to 40 + k. VariantCount index 1 is bass, 2 is lead and 3 is accompany.
TEST_F(SongFiles, SamplesLoadIntoTheirSlotsAndCountVariants) {
  std::vector<float> click(441, 0.3f);
  for (const char* f : {"music/d1-1.wav", "music/d1-8.wav", "music/d2-3.wav", "music/bass1.wav",
                        "music/bass2.wav", "music/bass4.wav", "music/accompany1.wav"})
    ASSERT_TRUE(media::WriteWav(f, click, 1, 44100));
  audio::LoadMusicSamples();
  EXPECT_EQ(audio::VariantCount[1], 4);  // the highest found, even past a gap
  EXPECT_EQ(audio::VariantCount[2], 0);
  EXPECT_EQ(audio::VariantCount[3], 1);
  // Among the first 50 slots, only the seven written files fill slots.
  for (int slot = 0; slot < 50; ++slot) {
    const bool want = slot == 1 || slot == 8 || slot == 13 || slot == 21 || slot == 22 ||
                      slot == 24 || slot == 41;
    EXPECT_EQ(bool(audio::MusicSamples[slot]), want) << slot;
  }
  // A damaged sample file is an empty slot, not an error.
  ASSERT_TRUE(media::WriteFileBytes("music/lead1.wav", {'R', 'I', 'F', 'F', 1, 2}));
  audio::LoadMusicSamples();
  // The damaged lead still counts as a variant while its slot stays empty.
  EXPECT_EQ(audio::VariantCount[2], 1);
  EXPECT_FALSE(audio::MusicSamples[31]);
}

}  // namespace
