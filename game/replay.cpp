// The tape of the game being played, live or from a replay, and the two ways
// of playing a replay: re-simulating it and watching it.
#include "game/replay.h"

#include <memory>
#include <vector>

#include "engine/assets.h"
#include "engine/controls.h"
#include "engine/display.h"
#include "engine/frame.h"
#include "game/play.h"
#include "media/base/random.h"
#include "media/platform/clock.h"
#include "media/platform/input.h"
#include "media/platform/keys.h"
#include "media/render/graphics.h"
#include "media/render/image.h"
#include "scores/wire.h"

#ifndef THORNWICK_GAME_VERSION
// Used when the build supplies no version; replays carry this string and ReplayFits turns away any
// replay whose version differs from it.
#define THORNWICK_GAME_VERSION "0"
#endif

namespace game {

namespace {

using scores::ReplayEvent;

// The control and player numbers handed to engine::ControlDown when a live frame reads the run and
// fire controls.
constexpr int kSpeedControl = 5, kFireControl = 10, kPlayer = 1;

// The one tape shared by live recording and playback; StartPlayback, StopPlayback, ResetReplay and
// TapeStart each replace it whole, so every field falls back to its default at each of them.
struct Tape {
  bool playback = false;
  scores::Replay replay;  // being recorded, or being played
  int controls = 0;       // the controls of the current frame (scores::kControl* bits)
  // The last play field size noted; a live frame that finds the display at another size logs a
  // kField event and updates these.
  int fieldWidth = 0, fieldHeight = 0;
  // Read positions into replay.seedResiduals and replay.events during playback.
  size_t nextSeed = 0, nextEvent = 0;
  // The previous clock seed and the frame it was drawn in, from which the next seed is predicted;
  // both zero at game start.
  int previousSeed = 0, previousSeedFrame = 0;
  // Set by TapeFrameInput when a kQuit event is due in this frame, and read by TapeQuit later in
  // the same frame.
  bool quitThisFrame = false;
  // Set when playback needs more seeds than were recorded; TapeOver then ends the replay and
  // Resimulate reports it as the mismatch.
  bool seedsRanOut = false;
};
Tape T;

// The fingerprint of the collision pictures takes over a millisecond to
// work out, and the pictures change only when they are loaded again (new
// images); so it is kept for the images it was worked out for.
struct KnownFingerprint {
  // Weak pointers, so the cache never keeps old images alive.
  std::weak_ptr<media::TImage> spikes, balls;
  uint32_t value = 0;
  // Matches when each weak pointer shares ownership with the current image (neither is
  // owner_before the other) and is live exactly when that image is non-null.
  bool For(const media::ImagePtr& s, const media::ImagePtr& b) const {
    const auto same = [](const std::weak_ptr<media::TImage>& w, const media::ImagePtr& p) {
      return !w.owner_before(p) && !p.owner_before(w) && !w.expired() == static_cast<bool>(p);
    };
    return same(spikes, s) && same(balls, b);
  }
};
// Replaced whenever RulesFingerprint meets other image objects; cleared only by ResetReplay.
KnownFingerprint Known;

// Keeps the engine's virtual size and the renderer's virtual resolution together, both for a
// replay's field and for putting the saved one back.
void SetField(int width, int height) {
  engine::Display.VirtualWidth = width;
  engine::Display.VirtualHeight = height;
  media::SetVirtualResolution(static_cast<float>(width), static_cast<float>(height));
}

// What a replay changes around the game and puts back when it ends: the
// course choice, the play field, the pause state, the view, the random
// generator and the state the next live game starts from.
class SavedAround {
 public:
  // Everything is captured at construction; the bullets are copied by value because a replay's
  // TapeStart clears the list and rebuilds it from the replay.
  SavedAround()
      : choice_(Choice),
        width_(engine::Display.VirtualWidth),
        height_(engine::Display.VirtualHeight),
        pause_(engine::Frame.PauseState),
        view_(engine::Frame.ViewOffsetX),
        random_(media::RandomSeedState()),
        phases_(G.course.ColumnPhase) {
    for (const auto& b : G.BulletList) bullets_.push_back(*b);
  }
  // Runs at the end of the owner's scope. The saved seed state means the next live game draws as
  // if no replay had run, and the saved bullets come back as new objects.
  ~SavedAround() {
    Choice = choice_;
    SetField(width_, height_);
    engine::Frame.PauseState = pause_;
    engine::Frame.ViewOffsetX = view_;
    media::SeedRandom(random_);
    G.course.ColumnPhase = phases_;
    G.BulletList.Clear();
    for (const Bullet& b : bullets_) G.BulletList.AddLast(std::make_shared<Bullet>(b));
  }
  // A copy would restore the same state twice.
  SavedAround(const SavedAround&) = delete;
  SavedAround& operator=(const SavedAround&) = delete;

 private:
  Selection choice_;
  int width_, height_;
  engine::PauseMode pause_;
  float view_;
  int random_;
  decltype(Course::ColumnPhase) phases_;
  std::vector<Bullet> bullets_;
};

// Plays the replay from StartGame to its end; between frames, keepGoing
// may end it early (Escape while watching).
template <typename KeepGoing>
void PlayThrough(const scores::Replay& replay, KeepGoing keepGoing) {
  // Must come before StartGame, whose TapeStart then puts the replay's choice, field, phases and
  // bullets in place.
  StartPlayback(replay);
  engine::Frame.PauseState = engine::PauseMode::kFrontEnd;  // Escape does not pause a replay
  StartGame();
  // PlayFrame runs first, so the frame that ends the game or uses up the replay is still played;
  // keepGoing is asked only between frames.
  while (PlayFrame() && !TapeOver() && keepGoing()) {
  }
}

}  // namespace

const char* GameVersion() { return THORNWICK_GAME_VERSION; }

// Combines both images' collision fingerprints as spikes * 31 + balls in unsigned, wrapping
// arithmetic, and works them out again only when the cache was made for other images.
uint32_t RulesFingerprint() {
  const media::ImagePtr& spikes = engine::Loaded.Spikes;
  const media::ImagePtr& balls = engine::Loaded.Balls;
  if (!Known.For(spikes, balls))
    Known = {spikes, balls, media::CollisionFingerprint(spikes) * 31u + media::CollisionFingerprint(balls)};
  return Known.value;
}

// Checks in order and gives the reason for the first failure: the version, then the fingerprint,
// then the shape (one phase per column, a known mode, a field of at least 64 by 64).
bool ReplayFits(const scores::Replay& r, std::string& why) {
  if (r.version != GameVersion()) {
    why = "The replay was recorded by version " + r.version + " of the game, not " + GameVersion() + ".";
  } else if (r.rules != RulesFingerprint()) {
    why = "The replay was recorded with other game pictures.";
  } else if (r.phases.size() != static_cast<size_t>(kColumnCount) || r.mode < 0 || r.mode >= kModeCount ||
             r.fieldWidth < 64 || r.fieldHeight < 64) {
    why = "The replay does not fit this game.";
  } else {
    return true;
  }
  return false;
}

// Only copies the replay into a fresh tape; the game takes on the replay's settings when StartGame
// calls TapeStart.
void StartPlayback(const scores::Replay& replay) {
  T = Tape{};
  T.playback = true;
  T.replay = replay;
}

// Back to a fresh live tape; any recording held in it is dropped as well.
void StopPlayback() { T = Tape{}; }

bool PlayingBack() { return T.playback; }

const scores::Scores& PlaybackRecord() { return T.replay.record; }

// Also forgets the cached fingerprint, so the next RulesFingerprint call works it out again.
void ResetReplay() {
  T = Tape{};
  Known = KnownFingerprint{};
}

// Only the playback flag and the replay survive the reset, so the seed and event positions and the
// previous seed start from zero for each game.
void TapeStart() {
  const bool playback = T.playback;
  scores::Replay replay = std::move(T.replay);
  T = Tape{};
  T.playback = playback;
  scores::Replay& r = T.replay;
  if (playback) {
    r = std::move(replay);
    Choice.GameMode = r.mode;
    Choice.Level = r.level;
    Choice.GameFlags = r.flags;
    SetField(r.fieldWidth, r.fieldHeight);
    // Copies as many phases as both sides hold; ReplayFits has already required exactly
    // kColumnCount.
    for (size_t i = 0; i < G.course.ColumnPhase.size() && i < r.phases.size(); ++i) G.course.ColumnPhase[i] = r.phases[i];
    G.BulletList.Clear();
    for (const scores::ReplayBullet& b : r.bullets) {
      auto bullet = std::make_shared<Bullet>();
      bullet->x = b.x;
      bullet->y = b.y;
      bullet->ygo = b.ygo;
      bullet->xgo = b.xgo;
      G.BulletList.AddLast(std::move(bullet));
    }
  } else {
    // Live: the starting conditions the header lists are written down before the first frame draws
    // anything.
    r.version = GameVersion();
    r.rules = RulesFingerprint();
    r.fieldWidth = engine::Display.VirtualWidth;
    r.fieldHeight = engine::Display.VirtualHeight;
    r.mode = Choice.GameMode;
    r.level = Choice.Level;
    r.flags = Choice.GameFlags;
    r.phases.assign(G.course.ColumnPhase.begin(), G.course.ColumnPhase.end());
    for (const auto& b : G.BulletList) {
      // No more than scores::kMaxReplayBullets of the flying shots are written.
      if (r.bullets.size() >= static_cast<size_t>(scores::kMaxReplayBullets)) break;
      r.bullets.push_back({b->x, b->y, b->ygo, b->xgo});
    }
  }
  // The comparison starts from the recorded size, so TapeFrameInput logs a kField event only for a
  // change after the start.
  T.fieldWidth = r.fieldWidth;
  T.fieldHeight = r.fieldHeight;
}

// Both sides make the same prediction from the previous seed and frame, so the tape holds only
// each seed's residual against that prediction, and playback turns the residual back into the
// seed.
int TapeClockSeed() {
  const int frame = G.state.Frame;
  const int predicted = scores::PredictSeed(T.previousSeed, T.previousSeedFrame, frame);
  int seed;
  if (!T.playback) {
    seed = media::Millisecs();
    T.replay.seedResiduals.push_back(scores::SeedResidual(seed, predicted));
  } else if (T.nextSeed < T.replay.seedResiduals.size()) {
    seed = scores::SeedFromResidual(T.replay.seedResiduals[T.nextSeed++], predicted);
  } else {
    // Past the recorded seeds, playback continues with seed 0 and marks the tape, so TapeOver
    // stops the replay once this frame ends.
    T.seedsRanOut = true;
    seed = 0;
  }
  T.previousSeed = seed;
  T.previousSeedFrame = frame;
  return seed;
}

FrameInput TapeFrameInput() {
  const int frame = G.state.Frame;
  std::vector<ReplayEvent>& events = T.replay.events;
  if (T.playback) {
    T.quitThisFrame = false;
    // Applies every event due by this frame, including any late ones; the controls keep their last
    // value until the next kControls event.
    for (; T.nextEvent < events.size() && events[T.nextEvent].frame <= frame; ++T.nextEvent) {
      const ReplayEvent& e = events[T.nextEvent];
      switch (e.kind) {
        case ReplayEvent::Kind::kControls: T.controls = e.value; break;
        case ReplayEvent::Kind::kQuit: T.quitThisFrame = true; break;
        case ReplayEvent::Kind::kField: SetField(e.width, e.height); break;
      }
    }
  } else {
    // The display set up again (in the pause menu's settings) changes the
    // play field from this frame on.
    if (engine::Display.VirtualWidth != T.fieldWidth || engine::Display.VirtualHeight != T.fieldHeight) {
      T.fieldWidth = engine::Display.VirtualWidth;
      T.fieldHeight = engine::Display.VirtualHeight;
      events.push_back({frame, ReplayEvent::Kind::kField, 0, T.fieldWidth, T.fieldHeight});
    }
    const int controls = (engine::ControlDown(kSpeedControl, kPlayer) ? scores::kControlRun : 0) |
                         (engine::ControlDown(kFireControl, kPlayer) ? scores::kControlFire : 0);
    // An event is written only when the bits change, so a key held for many frames costs one
    // event.
    if (controls != T.controls) events.push_back({frame, ReplayEvent::Kind::kControls, controls, 0, 0});
    T.controls = controls;
  }
  return FrameInput{(T.controls & scores::kControlRun) != 0, (T.controls & scores::kControlFire) != 0};
}

// During playback the pause menu's own answer is ignored and only a recorded kQuit counts; live, a
// Quit is logged with the frame in which it happened.
bool TapeQuit(bool pauseMenuQuit) {
  if (T.playback) return T.quitThisFrame;
  if (pauseMenuQuit) T.replay.events.push_back({G.state.Frame, ReplayEvent::Kind::kQuit, 0, 0, 0});
  return pauseMenuQuit;
}

// Checked after each PlayFrame; Frame counts the frames played, so the replay stops once it has
// played as many as were recorded.
bool TapeOver() { return T.playback && (T.seedsRanOut || G.state.Frame >= T.replay.frames); }

// Copies the tape, so the live recording stays until the next TapeStart; the record's mode, level
// and flags are overwritten with the ones the game started with.
scores::Replay RecordedReplay(const scores::Scores& record) {
  scores::Replay r = T.replay;
  r.frames = G.state.Frame;
  r.record = record;
  r.record.GameMode = r.mode;
  r.record.Level = r.level;
  r.record.GameFlags = r.flags;
  return r;
}

Verification Resimulate(const scores::Replay& replay) {
  Verification v;
  if (!ReplayFits(replay, v.mismatch)) return v;
  bool seedsRanOut = false;
  {
    SavedAround saved;
    PlayThrough(replay, [] { return true; });
    v.reached = G.totals;
    v.quit = G.state.Crashed == CrashState::kQuit;
    v.frames = G.state.Frame;
    seedsRanOut = T.seedsRanOut;
    StopPlayback();
  }
  const scores::Scores& r = replay.record;
  // Keeps only the first difference, so earlier checks take precedence over later ones.
  const auto differs = [&v](const std::string& what, int64_t reached, int64_t recorded) {
    if (v.mismatch.empty() && reached != recorded)
      v.mismatch = what + " " + std::to_string(reached) + " where the record says " + std::to_string(recorded);
  };
  if (seedsRanOut) v.mismatch = "The replay ran out of clock seeds before the game ended.";
  differs("The game ended after", v.frames, replay.frames);
  differs("The score is", v.reached.GameScore, r.Score);
  differs("The badges are", v.reached.GameBadges, r.Badges);
  // Starts at index 1, so Best[0] is not compared.
  for (size_t i = 1; i < v.reached.Best.size(); ++i)
    differs("Statistic " + std::to_string(i) + " is", v.reached.Best[i], r.Best[i]);
  differs("The quit mark is", v.quit ? 1 : 0, r.Quit);
  v.matches = v.mismatch.empty();
  return v;
}

void WatchReplay(const scores::Replay& replay) {
  std::string why;
  // A replay that does not fit is skipped without a word; the reason is dropped.
  if (!ReplayFits(replay, why)) return;
  SavedAround saved;
  bool escaped = false;
  PlayThrough(replay, [&escaped] {
    // Escape ends the watch early, and the Game Over hold is then skipped.
    escaped = media::KeyDownOrTapped(media::key::Escape) != 0;
    return !escaped;
  });
  // A replay that ran to its end holds "Game Over" like a game does.
  if (!escaped && G.state.Crashed != CrashState::kPlaying) FinishGame();
  StopPlayback();
}

}  // namespace game
