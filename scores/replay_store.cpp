// The replay folder beside the score file: writing, finding and pruning.
#include "scores/replay_store.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <set>
#include <vector>

#include "media/platform/files.h"
#include "scores/scorefile.h"

namespace scores {

namespace {

using media::Str;

// The limit in nanoseconds (3600 seconds), to match the modifiedNs that StampOf reports; a newer
// .tmp file may still belong to a write under way.
constexpr int64_t kStaleTempNs = int64_t{3600} * 1000000000;  // a write older than this was interrupted

// For example, timestamp 1234 and score 500 give "1234-500.replay"; PruneReplays builds the same
// names from ScoreList, so a file is matched to its record by name alone.
Str FileNameFor(int64_t timestamp, int64_t score) {
  return std::to_string(timestamp) + "-" + std::to_string(score) + ReplayExtension;
}

// The length check comes first, so a name shorter than the tail never reaches compare with a
// wrapped-around start.
bool EndsWith(const Str& s, const Str& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The timestamp a replay's file name starts with, for keeping the newest.
int64_t TimestampOfName(const Str& name) {
  // from_chars stops at the '-', so "1234-500.replay" yields 1234; a name that does not start with
  // digits leaves 0 and sorts as oldest.
  int64_t v = 0;
  std::from_chars(name.data(), name.data() + name.size(), v);
  return v;
}

}  // namespace

Str ReplayFolder() {
  const Str scoreFile = ScoreFilePath();
  // A score path with no '/' gives an empty folder, so the replays go to "replays/" under the
  // current folder.
  const size_t slash = scoreFile.rfind('/');
  const Str folder = slash == Str::npos ? Str() : scoreFile.substr(0, slash + 1);
  return folder + ReplayFolderName + "/";
}

Str ReplayPathFor(const Scores& record) { return ReplayFolder() + FileNameFor(record.Timestamp, record.Score); }

bool SaveReplay(const Replay& replay, Str& note) {
  const std::string bytes = EncodeReplay(replay);
  if (bytes.size() > kMaxReplayBytes || replay.frames > kMaxReplayFrames) {
    note = "Replay not kept: the game was too long to keep (" + std::to_string(bytes.size()) + " bytes)";
    return false;
  }
  const Str path = ReplayPathFor(replay.record);
  // The write is only tried when MakeDir returns true.
  if (!media::MakeDir(ReplayFolder()) || !media::WriteFileBytesSafely(path, bytes)) {
    note = "Replay could not be written: " + path;
    return false;
  }
  return true;
}

ReplayLookup FindReplay(const Scores& record) {
  ReplayLookup found;
  const Str path = ReplayPathFor(record);
  if (media::PathType(path) != 1) return found;
  // From here on, every early return reports kUnfit; only passing every check below turns it into
  // kReady.
  found.status = ReplayLookup::Status::kUnfit;
  std::vector<uint8_t> bytes;
  if (!media::ReadFileBytes(path, bytes, kMaxReplayBytes + 1)) {
    found.message = "The replay cannot be read.";
    return found;
  }
  const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!DecodeReplay(view, found.replay, found.message)) return found;
  const Scores& r = found.replay.record;
  // Badges and statistics are not compared, only the fields that identify the game.
  if (r.Timestamp != record.Timestamp || r.Score != record.Score || r.Name != record.Name ||
      r.GameMode != record.GameMode || r.Level != record.Level || r.GameFlags != record.GameFlags) {
    found.message = "The replay belongs to another game.";
    return found;
  }
  found.status = ReplayLookup::Status::kReady;
  return found;
}

int PruneReplays() {
  const Str folder = ReplayFolder();
  std::set<Str> wanted;
  for (const auto& r : ScoreList) wanted.insert(FileNameFor(r->Timestamp, r->Score));

  std::vector<std::pair<int64_t, Str>> kept;
  int removed = 0;
  const int64_t nowNs =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  for (const Str& name : media::ListDir(folder)) {
    const Str path = folder + name;
    if (EndsWith(name, ".tmp")) {
      const media::FileStamp stamp = media::StampOf(path);
      // A temporary file is removed only once it is older than kStaleTempNs.
      if (stamp.size >= 0 && nowNs - stamp.modifiedNs > kStaleTempNs && media::DeleteFile(path)) ++removed;
      continue;
    }
    if (!EndsWith(name, ReplayExtension)) continue;  // not ours: left alone
    if (wanted.count(name)) {
      kept.emplace_back(TimestampOfName(name), name);
    } else if (media::DeleteFile(path)) {
      ++removed;
    }
  }
  // Pairs sort by timestamp, so the oldest come first. For example, with 1003 kept the loop
  // deletes indices 0 to 2. Written as i + kMaxKeptReplays so the size_t subtraction never wraps.
  if (kept.size() > static_cast<size_t>(kMaxKeptReplays)) {
    std::sort(kept.begin(), kept.end());
    for (size_t i = 0; i + kMaxKeptReplays < kept.size(); ++i)
      if (media::DeleteFile(folder + kept[i].second)) ++removed;
  }
  // Failed deletions are not counted.
  return removed;
}

}  // namespace scores
