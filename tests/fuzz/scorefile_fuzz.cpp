// libFuzzer target: nuscores.dat. Any bytes must load without harm; the raw
// bytes also go through the record-line reader directly (as an unscrambled
// line would). Whatever loaded must then save and load back to the same
// records, and a file with unreadable lines must be kept aside, unchanged,
// before the save replaces it.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "media/platform/files.h"
#include "scores/online.h"
#include "scores/scorefile.h"
#include "scores/scores.h"
#include "scores/scramble.h"

namespace {
std::vector<std::string> Texts() {
  std::vector<std::string> texts;
  for (const auto& r : scores::ScoreList) texts.push_back(scores::RecordText(*r));
  std::sort(texts.begin(), texts.end());  // equal stamps have no defined order
  return texts;
}
void Fresh() {
  scores::ResetScores();
  scores::ResetOnline();
  scores::ResetScoreFile();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = false;
  if (!started) {
    // In memory where possible: every save flushes the file to the disk.
    char dir[] = "/dev/shm/thornwick_scorefile_fuzz_XXXXXX";
    char fallback[] = "/tmp/thornwick_scorefile_fuzz_XXXXXX";
    const char* made = mkdtemp(dir);
    if (!made) made = mkdtemp(fallback);
    if (!made) abort();
    media::ChangeDir(made);
    scores::BuildDefaultKey();
    started = true;
  }
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  if (auto r = scores::ParseRecordText(bytes)) {
    // A parsed record writes a line that reads back as the same record.
    auto again = scores::ParseRecordText(scores::RecordText(*r));
    if (!again || scores::RecordText(*again) != scores::RecordText(*r)) abort();
  }

  for (const char* name : {"nuscores.dat.damaged", "nuscores.dat"}) media::DeleteFile(name);
  media::WriteFileBytes("nuscores.dat", std::vector<uint8_t>(data, data + size));
  Fresh();
  const auto loaded = scores::LoadScores();
  if (!loaded.ok) abort();
  const auto texts = Texts();
  const std::string name = scores::OnlineName, password = scores::OnlinePassword;
  if (!scores::SaveScores().ok) abort();
  if (loaded.skipped > 0) {
    std::vector<uint8_t> kept;
    if (!media::ReadFileBytes("nuscores.dat.damaged", kept)) abort();
    if (kept != std::vector<uint8_t>(data, data + size)) abort();
  }
  Fresh();
  const auto reloaded = scores::LoadScores();
  if (reloaded.skipped != 0 || Texts() != texts) abort();
  // Credentials come back as far as the line format can carry them (a "|"
  // in the name moves the rest into the password field).
  if (name.find('|') == std::string::npos && (scores::OnlineName != name ||
                                               scores::OnlinePassword != password))
    abort();
  return 0;
}
