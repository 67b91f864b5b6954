// The log file. Each line is flushed at once, so the log shows how far a
// start-up that crashed got.
#include "engine/log.h"

#include "media/platform/files.h"

namespace engine {

namespace {
media::StreamPtr g_log;
}

void OpenLog(const media::Str& path) {
  CloseLog();
  g_log = media::OpenWriteFile(path);
}

void CloseLog() {
  if (g_log) g_log->Close();
  g_log.reset();
}

void LogLine(const media::Str& line) {
  if (!g_log) return;
  g_log->WriteLine(line);
  g_log->Flush();
}

}  // namespace engine
