// The music sequencer driven by the virtual clock: reproducibility, timing,
// fills, the mute rules, stretching, and bad song files.
#include <map>
#include <set>

#include "support/sound_fixtures.h"
#include "audio/music.h"
#include "audio/sfx.h"
#include "media/platform/files.h"
#include "media/base/random.h"
#include "support/harness.h"
#include "tools/sound_encode.h"

namespace {

using audio::Player;

// Every track has a note on every step with this song, so the tracks heard
// at a step are exactly the tracks that play.
const char* const kFullSong =
    "[DRUMS]\nSTRETCH FALSE\n\"11111111\"\n\"22223333\"\n"
    "[CHORDS]\n\"qqqqwwww\"\n\"eerrqqww\"\n"
    "[BASS]\nSTRETCH FALSE\n\"qqqq\"\n\"wwww\"\n"
    "[MELODY]\nSTRETCH FALSE\n\"qwer\"\n"
    "[ACCOMPANY]\nSTRETCH FALSE\n\"tyui\"\n";

// One captured release, reduced to the fields two runs are compared on; equality is exact on every
// float, so two runs match only when each note has the same time, sample and settings.
struct Note {
  int ms;
  std::string sound;
  float volume, pan, rate;
  bool operator==(const Note& o) const {
    return ms == o.ms && sound == o.sound && volume == o.volume && pan == o.pan && rate == o.rate;
  }
};

// Maps a sample path to its track by prefix: rfind(prefix, 0) == 0 is a starts-with test, so
// "music/bass2.wav" gives 2, the two kits give 0 and 1, lead 3, accompany 4, and any other path
// gives -1.
int TrackOf(const std::string& sound) {
  const char* const prefixes[] = {"music/d1-", "music/d2-", "music/bass", "music/lead", "music/accompany"};
  for (int t = 0; t < 5; ++t)
    if (sound.rfind(prefixes[t], 0) == 0) return t;
  return -1;
}

// Each test starts from a fresh scratch folder, the FreeMixer driver and an empty capture mixer.
// One 50 ms sample (2205 frames at 44100 Hz) is written for every slot the full song uses, and
// kFullSong is saved as song "t".
class Music : public harness::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    dir_ = std::make_unique<harness::ScratchDir>(audiotest::ScratchName("music_player"));
    ASSERT_EQ(media::SetAudioDriver("FreeMixer"), 1);
    media::capture::Reset();  // a fresh capture mixer
    audio::ResetAudio();
    media::MakeDir("music");
    std::vector<float> hit(2205, 0.2f);
    for (int k = 1; k <= 8; ++k) {
      media::WriteWav("music/d1-" + std::to_string(k) + ".wav", hit, 1, 44100);
      media::WriteWav("music/d2-" + std::to_string(k) + ".wav", hit, 1, 44100);
    }
    for (const char* f : {"music/bass1.wav", "music/bass2.wav", "music/lead1.wav", "music/lead2.wav",
                          "music/lead3.wav", "music/accompany1.wav"})
      media::WriteWav(f, hit, 1, 44100);
    // Samples are read only after every file above exists; a file written later stays unheard
    // until this is called again.
    audio::LoadMusicSamples();
    // Tests that need another song overwrite this file before starting it.
    Song(kFullSong);
  }
  // The song is stopped before the effects are reset.
  void TearDown() override {
    audio::StopSong();
    audio::ResetSfx();
  }
  // Writes the text byte for byte as music/<name>.ini; building the vector from the string's
  // iterators keeps embedded zero bytes, which the junk cases rely on.
  void Song(const std::string& text, const char* name = "t") {
    media::WriteFileBytes(std::string("music/") + name + ".ini",
                          std::vector<uint8_t>(text.begin(), text.end()));
  }

  // Starts the song at start_ms and ticks every ms for duration_ms.
  // on_step(ms) runs after each tick that played a step.
  template <typename F>
  std::vector<Note> Run(int seed, int tempo, int start_ms, int duration_ms, F on_step) {
    // The clock is set before StartSong, so the song's timing, and a seed of -1, start from
    // start_ms.
    media::headless::SetClock(start_ms);
    // Only this run's releases are returned.
    media::capture::ClearReleases();
    audio::StartSong("t", seed, tempo);
    // The baseline is read after StartSong, so on_step fires only for changes reached by ticking,
    // not for the state StartSong leaves.
    int last_step = Player.Step, last_bar = Player.BarCount;
    // The loop covers both ends, so there are duration_ms + 1 ticks, one per millisecond.
    for (int t = start_ms; t <= start_ms + duration_ms; ++t) {
      media::headless::SetClock(t);
      audio::MusicTick();
      // A change of BarCount alone also counts, so a new bar is reported even when its step number
      // equals the last one.
      if (Player.Step != last_step || Player.BarCount != last_bar) on_step(t);
      last_step = Player.Step;
      last_bar = Player.BarCount;
      // Every 100 ticks the capture mixer runs 441 frames (10 ms at 44100 Hz), so voices are mixed
      // while the song plays and not only afterwards.
      if (t % 100 == 0) media::capture::Mix(441);
    }
    std::vector<Note> notes;
    // Notes keep the order of the release list.
    for (auto& r : media::capture::Releases()) notes.push_back({r.ms, r.sound, r.volume, r.pan, r.rate});
    return notes;
  }
  std::vector<Note> Run(int seed, int tempo, int start_ms, int duration_ms) {
    // The same run without a per-step callback.
    return Run(seed, tempo, start_ms, duration_ms, [](int) {});
  }

  // Owned for the test's whole life, so the song and sample files stay in place until teardown.
  std::unique_ptr<harness::ScratchDir> dir_;
};

TEST_F(Music, SameSongSeedAndTempoGiveTheSameNotes) {
  // At tempo 250 a step comes every 125 ms after a 250 ms wait, so 40000 ms hold about (40000 -
  // 250) / 125 = 318 steps, and with at least one unmuted track per step more than 300 notes are
  // expected.
  const auto a = Run(7, 250, 1000, 40000);
  const auto b = Run(7, 250, 1000, 40000);
  ASSERT_GT(a.size(), 300u);
  EXPECT_TRUE(a == b);
  // A different seed must change at least one note.
  EXPECT_FALSE(a == Run(8, 250, 1000, 40000));
  // Seed -1 takes the clock: the same as that clock value given as the seed.
  const auto clock5000 = Run(-1, 250, 5000, 40000);
  EXPECT_EQ(Player.SongSeed, 5000);
  EXPECT_TRUE(clock5000 == Run(5000, 250, 5000, 40000));
  // The same seed of -1 started at another clock value must give another song.
  EXPECT_FALSE(clock5000 == Run(-1, 250, 6000, 40000));
  // Across one run, each of the five tracks is heard at least once.
  std::set<int> tracks;
  for (auto& n : a) tracks.insert(TrackOf(n.sound));
  EXPECT_EQ(tracks, (std::set<int>{0, 1, 2, 3, 4}));
}

TEST_F(Music, Tempo250PlaysAStepEvery125MsAfter250Ms) {
  std::vector<int> steps;
  // The run ends at 6000 ms, so steps from 1251 on, one per 125 ms, give 38 steps, well over the
  // 30 required.
  const auto notes = Run(3, 250, 1000, 5000, [&](int ms) { steps.push_back(ms); });
  ASSERT_GT(steps.size(), 30u);
  EXPECT_EQ(steps[0], 1251);  // the first step waits 250 ms
  // Every later step comes exactly 125 ms after the one before.
  for (size_t i = 1; i < steps.size(); ++i) EXPECT_EQ(steps[i] - steps[i - 1], 125) << i;
  for (auto& n : notes) EXPECT_EQ((n.ms - 1251) % 125, 0) << n.ms;  // notes only on steps
}

TEST_F(Music, NotesCarryTheTrackSettings) {
  // With these levels, tracks 0 to 3 are expected at volume 0.4 and the accompaniment (track 4) at
  // half that.
  audio::SetLevels(80, 50, 50);
  const auto notes = Run(11, 40, 0, 3000);
  ASSERT_FALSE(notes.empty());
  for (auto& n : notes) {
    const int t = TrackOf(n.sound);
    ASSERT_GE(t, 0) << n.sound;
    // Each track has a fixed pan, indexed the way TrackOf numbers the tracks.
    const float pans[] = {0.3f, -0.3f, -0.3f, 0.0f, 0.3f};
    EXPECT_FLOAT_EQ(n.pan, pans[t]) << n.sound;
    EXPECT_FLOAT_EQ(n.volume, t == 4 ? 0.2f : 0.4f) << n.sound;
    // Drum samples play at their own rate; the pitched tracks take their rate from note letters,
    // and every letter in kFullSong has a positive rate.
    if (t < 2) EXPECT_FLOAT_EQ(n.rate, 1.0f);
    else EXPECT_GT(n.rate, 0.0f);
  }
}

struct FillCase {
  const char* chords;
  bool fills;  // tracks may come in early at the end of the arrangement
};

// Two chord lines: eight letters, where tracks may come in early, and ten letters, where they must
// not. Each runs 40 seeds at tempo 20 for 6 * 640 + 300 = 4140 ms.
TEST_F(Music, TracksComingInStartAtStep48Or56OfTheLastBar) {
  const FillCase cases[] = {{"qqqqwwww", true}, {"qqqqwwwwee", false}};
  for (const FillCase& c : cases) {
    SCOPED_TRACE(c.chords);
    std::string text = kFullSong;
    const size_t at = text.find("[CHORDS]\n");
    const size_t end = text.find("[BASS]");
    // Swaps the whole CHORDS section, up to the [BASS] header, for one line holding the case's
    // chords.
    text = text.substr(0, at) + "[CHORDS]\n\"" + c.chords + "\"\n" + text.substr(end);
    Song(text);
    int early[3] = {0, 0, 0};  // by EntryLead: tracks seen coming in early
    for (int seed = 1; seed <= 40; ++seed) {
      std::map<int, std::set<int>> heard;  // ms -> tracks
      // Tick copies the player's arrays by value at each step, so later bars cannot change what
      // was recorded.
      struct Tick { int ms, bar, step; std::array<int, 20> muted, next, lead; };
      std::vector<Tick> ticks;
      const auto notes = Run(seed, 20, 0, 6 * 640 + 300, [&](int ms) {
        ticks.push_back({ms, Player.BarIndex, Player.Step, Player.Muted, Player.MutedNext, Player.EntryLead});
      });
      for (auto& n : notes) heard[n.ms].insert(TrackOf(n.sound));
      for (const Tick& k : ticks) {
        for (int t = 0; t < 5; ++t) {
          // A track counts as heard at a step when any of its notes was released in that same
          // millisecond.
          const bool on = heard[k.ms].count(t) > 0;
          // An unmuted track must sound on every step, since every other section of the song has a
          // note on every step.
          if (!k.muted[t]) {
            EXPECT_TRUE(on) << "seed " << seed << " track " << t;
            continue;
          }
          // 99 is past every step, so a muted track that stays muted must never sound.
          int from = 99;  // step of the last bar where a track that is coming in starts
          // A muted track that is unmuted in the next arrangement comes in at step 48 when its
          // EntryLead is 1 and at step 56 otherwise, and only when the case allows fills.
          if (c.fills && k.next[t] == 0) from = k.lead[t] == 1 ? 48 : 56;
          // Early entry happens only in bar 2, the last bar of these two-bar arrangements; with
          // EntryLead 1, for example, the track sounds from step 48 to the end of bar 2.
          const bool expect = k.bar == 2 && k.step >= from;
          EXPECT_EQ(on, expect) << "seed " << seed << " track " << t << " bar " << k.bar
                                << " step " << k.step;
          // Counts each early entry once, at its first step, under its EntryLead.
          if (on && k.step == from) ++early[k.lead[t]];
        }
      }
    }
    // Across 40 seeds both entry points must occur when fills are allowed, and none when they are
    // not.
    if (c.fills) {
      EXPECT_GT(early[1], 0);
      EXPECT_GT(early[2], 0);
    } else {
      EXPECT_EQ(early[1] + early[2], 0);
    }
  }
}

struct RootCase {
  const char* chords;
  std::vector<float> roots;  // bass rate in each quarter bar, in order
};

TEST_F(Music, ChordLettersSetTheRootOfEachQuarterBar) {
  // Only whole bars of chord letters are used: the trailing "ee" never sounds.
  const RootCase cases[] = {{"qwer", {1.0f, 1.122f, 1.26f, 1.335f}},
                            {"qqqqwwwwee", {1, 1, 1, 1, 1.122f, 1.122f, 1.122f, 1.122f}},
                            {"mi5z", {0.944f, 2.0f, 1.414f, 0.0f}}};
  for (const RootCase& c : cases) {
    SCOPED_TRACE(c.chords);
    int checked = 0;
    // The bass is unstretched with a single "q", so its rate at each step is the root chosen by
    // the chord letter for that quarter bar.
    Song(std::string("[DRUMS]\n\"1\"\n[CHORDS]\n\"") + c.chords +
         "\"\n[BASS]\nSTRETCH FALSE\n\"q\"\n[MELODY]\n\"q\"\n[ACCOMPANY]\n\"q\"\n");
    for (int seed = 1; seed <= 20; ++seed) {
      std::map<int, int> quarter_at;  // ms of a step -> quarter bar within the arrangement
      const auto notes = Run(seed, 20, 0, 3000, [&](int ms) {
        // Quarter index within the arrangement, with 16 steps per quarter and 4 quarters per bar:
        // step 40 of bar 2 gives 40 / 16 + 4 = 6, the seventh root.
        quarter_at[ms] = Player.Step / 16 + (Player.BarIndex - 1) * 4;
      });
      for (auto& n : notes) {
        // Only bass notes (track 2) carry the root.
        if (TrackOf(n.sound) != 2) continue;
        // at() throws if a bass note falls on a millisecond where no step was reported.
        const int q = quarter_at.at(n.ms);
        ASSERT_LT(q, int(c.roots.size()));
        EXPECT_FLOAT_EQ(n.rate, c.roots[size_t(q)]) << "seed " << seed << " quarter " << q;
        ++checked;
      }
    }
    // Twenty seeds must yield more than 100 checked bass notes per case.
    EXPECT_GT(checked, 100);
  }
}

TEST_F(Music, EveryArrangementHasADrumKitAndBassOrLead) {
  Song("[DRUMS]\n\"1\"\n[CHORDS]\n\"qwer\"\n[BASS]\n\"q\"\n[MELODY]\n\"q\"\n[ACCOMPANY]\n\"q\"\n");
  int arrangements = 0;
  for (int seed = 0; seed < 300; ++seed) {
    // StartSong builds the first arrangement and BuildBar each later one: 300 seeds times 30 bars
    // makes the 9000 checked below.
    audio::StartSong("t", seed, 250);
    for (int bar = 0; bar < 30; ++bar) {
      if (bar > 0) audio::BuildBar();
      ASSERT_EQ(Player.BarIndex, 1);  // four chord letters: one bar per arrangement
      ++arrangements;
      // At least one drum kit must not be fully muted (Muted equal to 1), and bass and lead must
      // not both be muted.
      EXPECT_FALSE(Player.Muted[0] == 1 && Player.Muted[1] == 1) << seed << " " << bar;
      EXPECT_FALSE(Player.Muted[2] != 0 && Player.Muted[3] != 0) << seed << " " << bar;
    }
  }
  EXPECT_EQ(arrangements, 9000);
}

struct StretchCase {
  const char* line;
  std::set<size_t> lengths;  // of the 4-step pattern once picked
};

TEST_F(Music, PickedPatternsAreStretchedByTheSectionsMode) {
  EXPECT_EQ(audio::Spread2("ab1"), "a b 1 ");
  // A 4-step pattern picked with no STRETCH line comes out doubled to 8. DOUBLE gives 16, FALSE
  // keeps 4, RANDOM picks 4 or 8, and RANDOM+ picks 4, 8 or 16. Over 60 picks, every allowed
  // length must appear.
  const StretchCase cases[] = {{"", {8}},
                               {"STRETCH FALSE", {4}},
                               {"STRETCH DOUBLE", {16}},
                               {"STRETCH RANDOM", {4, 8}},
                               {"STRETCH RANDOM+", {4, 8, 16}}};
  for (const StretchCase& c : cases) {
    SCOPED_TRACE(c.line);
    // The same STRETCH line goes to DRUMS and CHORDS, so the chord check shows that chords ignore
    // it.
    Song(std::string("[DRUMS]\n") + c.line + "\n\"1234\"\n[CHORDS]\n" + c.line + "\n\"qwer\"\n");
    audio::StartSong("t", 1, 250);
    std::set<size_t> seen;
    for (int bar = 0; bar < 60; ++bar) {
      // Each of the 60 picks is made with a different BarCount.
      Player.BarCount = bar;
      const auto p = audio::PickPattern(audio::DRUMS, 3);
      seen.insert(p.size());
      // Stretching keeps the first character in place, so "1" still starts the pattern.
      EXPECT_EQ(p.substr(0, 1), "1");
      EXPECT_EQ(audio::PickPattern(audio::CHORDS, 13), "qwer");  // chords are never stretched
    }
    EXPECT_EQ(seen, c.lengths);
  }
}

TEST_F(Music, StopSongSilencesTheMusicSlots) {
  Run(5, 40, 0, 2000);
  EXPECT_GT(media::capture::ActiveVoices(), 0);
  audio::StopSong();
  // Music uses channel slots 0 to 19, and StopSong empties each of them.
  for (int s = 0; s <= 19; ++s) EXPECT_FALSE(audio::Channels[s]) << s;
  media::capture::Mix(1000);
  // One more mix lets the stopped voices end.
  EXPECT_EQ(media::capture::ActiveVoices(), 0);
  media::capture::ClearReleases();
  media::headless::AdvanceClock(1000);
  // A tick a second later releases nothing, so the sequencer no longer plays.
  audio::MusicTick();
  EXPECT_TRUE(media::capture::Releases().empty());
}

TEST_F(Music, MissingSongFileLeavesThePlayerRunning) {
  Run(5, 40, 0, 1000);
  const auto arrangement = Player.Arrangement;
  // A song name with no file: the player keeps playing and keeps its arrangement, while the
  // pattern pool is emptied.
  audio::StartSong("no such song", 1, 250);
  EXPECT_EQ(Player.SongPlaying, 1);
  EXPECT_EQ(Player.Arrangement, arrangement);
  EXPECT_EQ(audio::Song.PatternCount, (std::array<int, 5>{0, 0, 0, 0, 0}));
}

TEST_F(Music, BadSongsPlayWhatTheyCanAndNeverHang) {
  using namespace std::string_literals;
  const std::pair<const char*, std::string> cases[] = {
      {"missing samples", "[DRUMS]\n\"17\"\n[CHORDS]\n\"qqqq\"\n[BASS]\n\"q\"\n[MELODY]\n\"w\"\n[ACCOMPANY]\n\"e\"\n"},
      {"empty sections", "[DRUMS]\n\"1 2 \"\n[CHORDS]\n[BASS]\n"},
      {"empty patterns", "[DRUMS]\n\"\"\n[CHORDS]\n\"\"\n[BASS]\n\"\"\n[MELODY]\n\"\"\n[ACCOMPANY]\n\"\"\n"},
      {"short chords", "[DRUMS]\n\"1\"\n[CHORDS]\n\"q\"\n[BASS]\n\"q\"\n[MELODY]\n\"q\"\n[ACCOMPANY]\n\"q\"\n"},
      {"silent chord letters", "[DRUMS]\n\"1\"\n[CHORDS]\n\"zzzz\"\n[BASS]\n\"q\"\n[MELODY]\n\"q\"\n[ACCOMPANY]\n\"q\"\n"},
      {"binary junk", "[DRUMS]\n\"\x01\x02\xff\0\"\n[CHORDS]\n\"\xff\xfe\"\n\0\0\xff[BASS]\n\"\x80\"\n"s},
      {"empty file", ""},
  };
  // Sample 7 of kit 1 and every lead sample are missing here.
  media::DeleteFile("music/d1-7.wav");
  // With these gone, any note naming them would be a sample that is not loaded.
  for (const char* f : {"music/lead1.wav", "music/lead2.wav", "music/lead3.wav"}) media::DeleteFile(f);
  // Reloading turns the deleted files into empty slots.
  audio::LoadMusicSamples();
  for (auto& [what, text] : cases) {
    SCOPED_TRACE(what);
    Song(text);
    const auto notes = Run(2, 20, 0, 5000);
    for (auto& n : notes) {
      // No note may name the missing kit sample or any lead sample.
      EXPECT_NE(n.sound, "music/d1-7.wav");
      EXPECT_NE(TrackOf(n.sound), 3);
    }
    // After a further second of mixing, no more than five voices may remain.
    media::capture::Mix(44100);
    EXPECT_LE(media::capture::ActiveVoices(), 5);
    // Each case is stopped and drained so its voices do not carry into the next.
    audio::StopSong();
    media::capture::Mix(1000);
    EXPECT_EQ(media::capture::ActiveVoices(), 0);
  }
}

TEST_F(Music, RandomSongFilesPlayWithoutHarm) {
  // Random lines of the file's own forms: headers (good and bad), pattern
  // lines of note letters, digits, blanks and stray bytes, stretch lines and
  // junk, ended by LF, CR LF or a zero byte.
  const char* const headers[] = {"[DRUMS]", "[chords]", "[Bass]", "[MELODY]", "[ACCOMPANY]", "[ DRUMS]", "[X]"};
  const char* const stretches[] = {"STRETCH RANDOM+", "stretch = double", "STRETCH FALSE", "Stretch maybe"};
  // The zero byte is appended separately, since a string literal would end there.
  const std::string letters = std::string("qwertz 1234567890]=[\xff\"") + std::string(1, '\0');
  auto pick = [](int n) { return media::RandInt(0, n - 1); };
  size_t heard = 0;
  for (int seed = 1; seed <= 60; ++seed) {
    media::SeedRandom(seed * 99991);  // small seeds start with small draws
    std::string text;
    // Zero lines gives an empty file.
    const int lines = media::RandInt(0, 60);
    for (int l = 0; l < lines; ++l) {
      // One of four line kinds: a header, a stretch line, a quoted pattern, or up to 12 random
      // bytes.
      switch (pick(4)) {
        case 0: text += headers[pick(int(std::size(headers)))]; break;
        case 1: text += stretches[pick(int(std::size(stretches)))]; break;
        case 2:
          text += '"';
          for (int c = media::RandInt(0, 24); c > 0; --c) text += letters[size_t(pick(int(letters.size())))];
          // Three patterns in four get their closing quote.
          if (pick(4)) text += '"';
          break;
        default:
          for (int c = media::RandInt(0, 12); c > 0; --c) text += char(media::RandInt(0, 255));
      }
      const char* const ends[] = {"\n", "\r\n", "\n\n"};
      // One line in ten ends with a zero byte instead of a line end.
      if (pick(10) == 0) text += '\0';
      else text += ends[pick(3)];
    }
    Song(text);
    // Notes are summed over all seeds; a single song may play nothing.
    heard += Run(seed, 20, 0, 3000).size();
    // However the file reads, no more than five voices sound at the end of a run.
    EXPECT_LE(media::capture::ActiveVoices(), 5) << seed;
    audio::StopSong();
    media::capture::Mix(1000);
    EXPECT_EQ(media::capture::ActiveVoices(), 0) << seed;
  }
  EXPECT_GT(heard, 0u);  // some of these songs do play
}

}  // namespace
