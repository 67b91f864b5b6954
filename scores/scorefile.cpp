// The score file: the line format, and reading and writing with merges.
#include "scores/scorefile.h"

#include <charconv>
#include <climits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "media/platform/files.h"
#include "media/platform/paths.h"
#include "scores/online.h"
#include "scores/scramble.h"

namespace scores {

using media::Str;

namespace {

constexpr int kHeadFields = 8;  // Score, Name, Badges, Timestamp, Level, GameMode, GameFlags, Quit
constexpr int kBestFields = 30;

// What this process knows of the file; wiped by ResetScoreFile.
struct KnownFile {
  // Record lines the file held when this process last read or wrote it; a
  // record that is in the file but not here was written by someone else.
  std::unordered_set<Str> records;
  // The file as this process last read or wrote it; while it is unchanged and
  // had no unreadable lines, a save need not read it back.
  media::FileStamp stamp;
  bool damaged = false;
  // Scrambled lines of the records last written or read: scrambling is the
  // bulk of a save, and a record's line never changes.
  std::unordered_map<Str, Str> lines;
};
KnownFile g_known;

// The absolute value of a 32-bit number; the one value without a positive
// counterpart becomes the largest.
int32_t Absolute(const Str& text) {
  const int v = media::ToInt(text);
  if (v == INT_MIN) return INT_MAX;
  return v < 0 ? -v : v;
}

std::vector<Str> Split(const Str& text, char separator) {
  std::vector<Str> parts;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == Str::npos ? Str::npos : end - start));
    if (end == Str::npos) return parts;
    start = end + 1;
  }
}

// Lines ended by CR LF, LF alone or CR alone (files edited on other systems).
std::vector<Str> SplitLines(const std::vector<uint8_t>& bytes) {
  std::vector<Str> lines;
  Str line;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = static_cast<char>(bytes[i]);
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      line.push_back(c);
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// What the file holds, as read.
struct FileContent {
  bool credentialsRead = false;
  Str name, password;
  std::vector<std::shared_ptr<Scores>> records;  // in file order
  std::vector<Str> lines;                         // their scrambled lines
  int skipped = 0;
};

FileContent Parse(const std::vector<uint8_t>& bytes) {
  FileContent c;
  const std::vector<Str> lines = SplitLines(bytes);
  if (!lines.empty()) {
    // A damaged credentials line leaves the credentials as they were.
    const Str credentials = Unscramble(lines[0], GameCode);
    if (credentials.find('|') != Str::npos) {
      c.credentialsRead = true;
      c.name = media::FieldOf(credentials, "|", 1);
      // Everything after the name: a password with a "|" in it, from before
      // the login form refused one, reads back whole.
      const Str whole = media::Trim(credentials);
      c.password = whole.substr(whole.find('|') + 1);
    } else if (!lines[0].empty()) {
      ++c.skipped;
    }
  }
  for (size_t i = 1; i < lines.size(); ++i) {
    const Str& line = lines[i];
    auto record = ParseRecordText(line.size() > 2 ? Unscramble(line, "") : line);
    if (record) {
      c.lines.push_back(line);
      c.records.push_back(std::move(record));
    } else if (!media::Trim(line).empty()) {
      ++c.skipped;
    }
  }
  return c;
}

// The record text a record has once filed and read back: the reader trims
// the name and makes the counts positive, so a record in memory ("Bob ")
// and its copy in the file ("Bob") are one record under this key.
Str FiledText(const Scores& r) {
  bool asRead = r.Name == media::Trim(r.Name);
  for (const int32_t v : {r.Badges, r.Level, r.GameMode, r.GameFlags, r.Quit}) asRead = asRead && v >= 0;
  for (int i = 1; i <= kBestFields; ++i) asRead = asRead && r.Best[static_cast<size_t>(i)] >= 0;
  if (asRead) return RecordText(r);  // the common case: no round trip needed
  return RecordText(*ParseRecordText(RecordText(r)));
}

// Adds the file's records that this process has not seen before.
void MergeUnseen(const FileContent& file) {
  std::unordered_set<Str> inMemory;
  for (const auto& r : ScoreList) inMemory.insert(FiledText(*r));
  for (const auto& r : file.records) {
    const Str text = RecordText(*r);
    if (g_known.records.count(text) || inMemory.count(text)) continue;
    inMemory.insert(text);
    ScoreList.AddLast(r);
  }
  SortScoreList();
}

}  // namespace

Str ScoreFilePath() {
  const media::UserFolders& folders = media::CurrentUserFolders();
  return folders.inPlace ? Str(ScoreFileName) : folders.data + ScoreFileName;
}

namespace {

// "nuscores.dat.damaged", or the first numbered name that is free, so an
// older kept copy is never overwritten.
Str DamagedName() {
  const Str base = ScoreFilePath() + ".damaged";
  if (media::PathType(base) == 0) return base;
  for (int n = 2;; ++n) {
    const Str name = base + "." + std::to_string(n);
    if (media::PathType(name) == 0) return name;
  }
}

}  // namespace

Str RecordText(const Scores& r) {
  // Built in one buffer: a save writes thousands of these.
  Str s;
  s.reserve(r.Name.size() + 256);
  char digits[24];
  const auto number = [&](int64_t v) {
    const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
    s.append(digits, static_cast<size_t>(end - digits));
  };
  number(r.Score);
  s += '|';
  s += r.Name;
  for (const int64_t v : {int64_t{r.Badges}, r.Timestamp, int64_t{r.Level}, int64_t{r.GameMode},
                          int64_t{r.GameFlags}, int64_t{r.Quit}}) {
    s += '|';
    number(v);
  }
  s += BestSeparator;
  for (int i = 1; i <= kBestFields; ++i) {
    if (i > 1) s += '|';
    number(r.Best[static_cast<size_t>(i)]);
  }
  return s;
}

std::shared_ptr<Scores> ParseRecordText(const Str& text) {
  // Best values are numbers, so the separator's last occurrence is the real one.
  const size_t sep = text.rfind(BestSeparator);
  const Str head = media::Trim(sep == Str::npos ? text : text.substr(0, sep));
  const Str tail = sep == Str::npos ? Str() : text.substr(sep + Str(BestSeparator).size());
  if (head.find('|') == Str::npos) return nullptr;  // empty, or failed to unscramble ("XXX")

  std::vector<Str> f = Split(head, '|');
  if (static_cast<int>(f.size()) > kHeadFields) {
    // Everything between the first field and the last six is the name.
    const size_t nameEnd = f.size() - (kHeadFields - 2);
    Str name = f[1];
    for (size_t i = 2; i < nameEnd; ++i) name += "|" + f[i];
    std::vector<Str> joined = {f[0], name};
    joined.insert(joined.end(), f.begin() + static_cast<long>(nameEnd), f.end());
    f = std::move(joined);
  }
  f.resize(kHeadFields);  // missing fields read as 0

  auto r = std::make_shared<Scores>();
  r->Score = media::ToLong(f[0]);
  r->Name = media::Trim(f[1]);
  r->Badges = Absolute(f[2]);
  r->Timestamp = media::ToLong(f[3]);
  r->Level = Absolute(f[4]);
  r->GameMode = Absolute(f[5]);
  r->GameFlags = Absolute(f[6]);
  r->Quit = Absolute(f[7]);
  const std::vector<Str> best = Split(tail, '|');
  for (int i = 1; i <= kBestFields && i <= static_cast<int>(best.size()); ++i)
    r->Best[static_cast<size_t>(i)] = Absolute(best[static_cast<size_t>(i - 1)]);
  return r;
}

namespace {

// Reads the player's own score file (see LoadScores).
ScoreFileReport LoadOwnFile() {
  ScoreFileReport report;
  if (media::PathType(ScoreFilePath()) == 0) return report;
  const media::FileStamp stamp = media::StampOf(ScoreFilePath());
  std::vector<uint8_t> bytes;
  if (!media::ReadFileBytes(ScoreFilePath(), bytes)) {
    report.ok = false;
    report.note = Str("\t") + ScoreFileName + " could not be read; the scores in memory are kept";
    return report;
  }
  const FileContent file = Parse(bytes);
  if (file.credentialsRead) {
    OnlineName = file.name;
    OnlinePassword = file.password;
  }
  if (!file.records.empty()) PlayerName = file.records.front()->Name;
  MergeUnseen(file);
  g_known.records.clear();
  for (size_t i = 0; i < file.records.size(); ++i) {
    Str text = RecordText(*file.records[i]);
    // Only a line that scrambles back to itself may stand in for the record.
    if (Scramble(text, "") == file.lines[i]) g_known.lines[text] = file.lines[i];
    g_known.records.insert(std::move(text));
  }
  g_known.stamp = stamp;
  g_known.damaged = file.skipped > 0;
  report.records = static_cast<int>(file.records.size());
  report.skipped = file.skipped;
  if (file.skipped > 0)
    report.note = "\tSkipped " + std::to_string(file.skipped) + " unreadable line(s) in " +
                  ScoreFileName;
  return report;
}

// Says that the file beside the assets has been carried over; its presence
// keeps the file from being read again (records pruned since would
// otherwise come back at every start).
Str CarriedMarkPath() { return ScoreFilePath() + ".carried"; }

void AddNote(ScoreFileReport& report, const Str& line) {
  report.note += (report.note.empty() ? "" : "\n") + line;
}

// A score file that a copy running in place left in the game folder, when
// the player's files now go to the data folder (the game's folder is
// read-only): its records and, when the player has none yet, its
// credentials join the table once, and the player's file is written with
// them. The old file is only read. Unreadable lines of it are kept beside
// the player's file, as a damaged file of its own would be.
void CarryFileBesideTheAssets(ScoreFileReport& report) {
  const media::UserFolders& folders = media::CurrentUserFolders();
  const Str old = ScoreFileName;  // the current folder is the game folder
  if (folders.inPlace || ScoreFilePath() == old) return;
  if (media::PathType(old) != 1 || media::PathType(CarriedMarkPath()) != 0) return;
  std::vector<uint8_t> bytes;
  if (!media::ReadFileBytes(old, bytes)) {
    AddNote(report, Str("\t") + media::CurrentDir() + "/" + ScoreFileName + " could not be read");
    return;
  }
  const FileContent file = Parse(bytes);
  if (file.credentialsRead && OnlineName.empty() && OnlinePassword.empty()) {
    OnlineName = file.name;
    OnlinePassword = file.password;
  }
  if (report.records == 0 && !file.records.empty()) PlayerName = file.records.front()->Name;
  MergeUnseen(file);
  if (file.skipped > 0) {
    const Str kept = DamagedName();
    if (!media::WriteFileBytes(kept, bytes)) {
      AddNote(report, "\t" + Str(ScoreFileName) + " beside the assets has unreadable lines that could not be kept as " +
                          kept + ", so it was not carried over");
      return;
    }
    AddNote(report, "\t" + Str(ScoreFileName) + " beside the assets had unreadable lines; kept as " + kept);
  }
  const ScoreFileReport saved = SaveScores();
  if (!saved.note.empty()) AddNote(report, saved.note);
  if (!saved.ok) return;  // tried again at the next load
  const Str source = media::CurrentDir() + "/" + ScoreFileName;
  media::WriteFileBytesSafely(CarriedMarkPath(), "Its records were carried into " + ScoreFilePath() + " from " +
                                                     source + "\r\n");
  AddNote(report, "\tCarried " + std::to_string(file.records.size()) + " record(s) from " + source);
}

}  // namespace

ScoreFileReport LoadScores() {
  ScoreFileReport report = LoadOwnFile();
  if (report.ok) CarryFileBesideTheAssets(report);
  return report;
}

ScoreFileReport SaveScores() {
  ScoreFileReport report;
  std::vector<uint8_t> old;
  const bool changedSince = g_known.damaged || !(media::StampOf(ScoreFilePath()) == g_known.stamp);
  if (media::PathType(ScoreFilePath()) != 0 && changedSince) {
    if (!media::ReadFileBytes(ScoreFilePath(), old)) {
      // Replacing a file we cannot read could destroy what it holds.
      report.ok = false;
      report.note = Str("\t") + ScoreFileName + " could not be read, so it was not replaced";
      return report;
    }
    const FileContent file = Parse(old);
    MergeUnseen(file);
    if (file.skipped > 0) {
      const Str kept = DamagedName();
      if (!media::WriteFileBytes(kept, old)) {
        report.ok = false;
        report.note = Str("\t") + ScoreFileName + " has unreadable lines and could not be kept as " +
                      kept + ", so it was not replaced";
        return report;
      }
      report.note = Str("\t") + ScoreFileName + " had unreadable lines; kept as " + kept;
    }
  }

  SortScoreList();
  Str data = Scramble(OnlineName + "|" + OnlinePassword, GameCode) + "\r\n";
  std::unordered_set<Str> written;
  std::unordered_map<Str, Str> lines;
  int count = 0;
  for (const auto& r : ScoreList) {
    if (r->GameMode < 0) continue;  // from the score server
    ++count;
    const Str text = RecordText(*r);
    const auto cached = g_known.lines.find(text);
    Str line = cached != g_known.lines.end() ? cached->second : Scramble(text, "");
    data += line + "\r\n";
    lines.emplace(text, std::move(line));
    // Known by the form the file gives back when read.
    written.insert(FiledText(*r));
  }
  if (!media::WriteFileBytesSafely(ScoreFilePath(), data)) {
    report.ok = false;
    report.note = Str("\t") + ScoreFileName + " could not be written; the scores stay in memory";
    return report;
  }
  g_known.records = std::move(written);
  g_known.lines = std::move(lines);
  g_known.stamp = media::StampOf(ScoreFilePath());
  g_known.damaged = false;
  report.records = count;
  return report;
}

void ResetScoreFile() { g_known = KnownFile{}; }

}  // namespace scores
