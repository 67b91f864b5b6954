// The replay verifier: the same game code as play, on the headless machine
// with no display open, so every drawing call returns at once and only the
// rules and the game's own bookkeeping run.
#include "app/verify.h"

#include <cstdio>
#include <ostream>
#include <vector>

#include "engine/mainflow.h"
#include "game/objects.h"
#include "game/replay.h"
#include "media/headless/headless.h"
#include "media/platform/files.h"
#include "media/platform/platform.h"
#include "scores/scores.h"

namespace app {

namespace {

constexpr int kFramesPerSecond = 60;

// Turns a frame count at 60 per second into minutes, seconds and tenths, truncating; for example
// 3725 frames give 620 tenths, shown as "1:02.0".
std::string Duration(int frames) {
  const int tenths = frames * 10 / kFramesPerSecond;
  char text[32];
  std::snprintf(text, sizeof text, "%d:%02d.%d", tenths / 600, tenths / 10 % 60, tenths % 10);
  return text;
}

// Writes one line of totals, picking four of the thirty-one best values by their scores indices;
// the two calls in VerifyReplay share it so reached and recorded line up.
void Totals(std::ostream& out, const char* label, int64_t score, const std::array<int32_t, 31>& best, int64_t badges,
            bool quit) {
  out << label << "score " << score << ", passed " << best[scores::kBestPassed] << ", highest combo "
      << best[scores::kBestCombo] << ", highest Dudiz " << best[scores::kBestSuperRun] << ", most shot "
      << best[scores::kBestShot] << ", badges " << badges << (quit ? ", quit" : "") << "\n";
}

}  // namespace

int VerifyReplay(const scores::Replay& replay, std::ostream& out) {
  const scores::Scores& record = replay.record;
  // A mode number outside the known modes prints as "?" instead of indexing past the name table.
  const char* mode = replay.mode >= 0 && replay.mode < game::kModeCount ? game::kModeNames[replay.mode] : "?";
  out << "Replay of \"" << record.Name << "\" on " << mode << ", " << replay.frames << " frames ("
      << Duration(replay.frames) << "), recorded by version " << replay.version << "\n";
  std::string why;
  // A replay that cannot be played here is refused with the reason before any re-simulation,
  // giving exit status 2.
  if (!game::ReplayFits(replay, why)) {
    out << "Not played: " << why << "\n";
    return kVerifyRefused;
  }
  // Both totals are printed whatever the verdict, so a mismatch can be compared by eye.
  const game::Verification v = game::Resimulate(replay);
  Totals(out, "Reached:  ", v.reached.GameScore, v.reached.Best, v.reached.GameBadges, v.quit);
  Totals(out, "Recorded: ", record.Score, record.Best, record.Badges, record.Quit != 0);
  if (v.matches) {
    out << "Match: the replay proves its record.\n";
    return kVerifyMatch;
  }
  out << "No match: " << v.mismatch << "\n";
  return kVerifyMismatch;
}

int VerifyCommand(const std::string& path, std::ostream& out, std::ostream& err) {
  // Read before anything moves to the program's folder: the path is the user's.
  std::vector<uint8_t> bytes;
  // Reads at most one byte past the largest replay allowed, so an oversized file is not cut down
  // to an acceptable length.
  if (!media::ReadFileBytes(path, bytes, scores::kMaxReplayBytes + 1)) {
    err << "thornwick: " << path << ": the file cannot be read\n";
    return kVerifyRefused;
  }
  scores::Replay replay;
  std::string error;
  if (!scores::DecodeReplay(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), replay,
                            error)) {
    err << "thornwick: " << path << ": " << error << "\n";
    return kVerifyRefused;
  }
  media::ChangeToProgramDir();
  // The headless backend keeps every drawing call a no-op, so only the rules run.
  if (!media::InitMedia(media::HeadlessBackend())) {
    err << "thornwick: the media services could not start\n";
    return kVerifyRefused;
  }
  // VerifyReplay needs the collision images, so this load must come before it.
  if (!engine::LoadRulesData()) {
    err << "thornwick: the game's pictures could not be loaded\n";
    return kVerifyRefused;
  }
  return VerifyReplay(replay, out);
}

}  // namespace app
