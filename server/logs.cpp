// Line logs: a queue swapped out by a writer thread, one fwrite per line.
#include "server/logs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace server {

std::string UtcText(std::chrono::system_clock::time_point t) {
  const std::time_t s = std::chrono::system_clock::to_time_t(t);
  std::tm utc{};
  gmtime_r(&s, &utc);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return buf;
}

namespace {

FILE* OpenAppend(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  FILE* f = fdopen(fd, "a");
  if (!f) ::close(fd);
  return f;
}

}  // namespace

LogFile::~LogFile() { Close(); }

bool LogFile::Open(const std::string& path, std::string& error) {
  path_ = path;
  if (path.empty()) return true;
  if (path == "-") {
    file_ = stdout;
  } else {
    file_ = OpenAppend(path);
    if (!file_) {
      error = "cannot open log " + path + ": " + std::strerror(errno);
      return false;
    }
    ownsFile_ = true;
  }
  enabled_ = true;
  writer_ = std::thread([this] { Run(); });
  return true;
}

void LogFile::Write(std::string line) {
  if (!enabled_) return;
  {
    std::lock_guard<std::mutex> lock(m_);
    if (queue_.size() >= kMaxBacklog) {
      ++dropped_;
      return;
    }
    queue_.emplace_back(std::chrono::system_clock::now(), std::move(line));
  }
  cv_.notify_one();
}

void LogFile::Reopen() {
  if (!enabled_ || !ownsFile_) return;
  {
    std::lock_guard<std::mutex> lock(m_);
    reopen_ = true;
  }
  cv_.notify_one();
}

uint64_t LogFile::dropped() {
  std::lock_guard<std::mutex> lock(m_);
  return dropped_;
}

void LogFile::Close() {
  if (!writer_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(m_);
    stop_ = true;
  }
  cv_.notify_one();
  writer_.join();
  if (ownsFile_ && file_) fclose(file_);
  file_ = nullptr;
  enabled_ = false;
}

void LogFile::Run() {
  std::vector<std::pair<std::chrono::system_clock::time_point, std::string>> batch;
  for (;;) {
    bool stop = false, reopen = false;
    {
      std::unique_lock<std::mutex> lock(m_);
      cv_.wait(lock, [&] { return stop_ || reopen_ || !queue_.empty(); });
      batch.swap(queue_);
      stop = stop_;
      reopen = reopen_;
      reopen_ = false;
    }
    if (reopen) {
      if (FILE* f = OpenAppend(path_)) {
        fclose(file_);
        file_ = f;
      }
    }
    // One time text per second, not per line.
    std::time_t lastSecond = -1;
    std::string stamp;
    for (const auto& [when, line] : batch) {
      const std::time_t s = std::chrono::system_clock::to_time_t(when);
      if (s != lastSecond) {
        lastSecond = s;
        stamp = UtcText(when);
      }
      std::fprintf(file_, "%s %s\n", stamp.c_str(), line.c_str());
    }
    batch.clear();
    std::fflush(file_);
    if (stop) return;
  }
}

}  // namespace server
