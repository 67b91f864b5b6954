// Line logs of the score server (access and audit): callers hand over a line
// and go on; a thread of the log's own stamps it with the UTC time and
// writes it, so a slow disk never holds up a request.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace server {

class LogFile {
 public:
  LogFile() = default;
  ~LogFile();
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  // path: a file to append to (created owner-only), "-" for standard output,
  // or empty for no log. False with a message when the file cannot be opened.
  bool Open(const std::string& path, std::string& error);
  bool enabled() const { return enabled_; }
  // Queues one line (without its line feed). Lines beyond a bounded backlog
  // are counted and dropped rather than held in memory.
  void Write(std::string line);
  // Opens the file again (after log rotation moved it away).
  void Reopen();
  // Writes everything queued, then stops the writer.
  void Close();
  // Lines dropped because the backlog was full, and lines the file refused
  // (a full disk, an I/O error): neither is ever lost without being counted.
  uint64_t dropped();
  uint64_t unwritten();

 private:
  void Run();
  static constexpr size_t kMaxBacklog = 100000;
  std::string path_;
  bool enabled_ = false;
  FILE* file_ = nullptr;
  bool ownsFile_ = false;
  std::mutex m_;
  std::condition_variable cv_;
  std::vector<std::pair<std::chrono::system_clock::time_point, std::string>> queue_;
  bool stop_ = false, reopen_ = false;
  uint64_t dropped_ = 0, unwritten_ = 0;
  std::thread writer_;
};

// One field of a log line, bounded to max bytes of input, that cannot be
// taken for more than one field: control bytes (C0, DEL, C1), '"', '%' and
// '\' are written as %HH, other Latin-1 characters as UTF-8. Fields that
// may hold blanks are written between quotes.
std::string LogField(const std::string& bytes, size_t max);

// "2025-01-31T12:34:56Z"
std::string UtcText(std::chrono::system_clock::time_point t);

}  // namespace server
