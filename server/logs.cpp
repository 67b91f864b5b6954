// Line logs: a queue swapped out by a writer thread, one fwrite per line.
#include "server/logs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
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

std::string LogField(const std::string& bytes, size_t max) {
  std::string out;
  for (const char c : bytes.substr(0, max)) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || c == '"' || c == '%' || c == '\\') {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", u);
      out += buf;
    } else if (u >= 0xA0) {
      out.push_back(static_cast<char>(0xC0 | (u >> 6)));
      out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else {
      out.push_back(c);
    }
  }
  return out;
}

namespace {

FILE* OpenAppend(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  // A file made earlier (by hand, by an older version) may be readable by
  // others: the log holds addresses and names, so it becomes the owner's.
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0) fchmod(fd, st.st_mode & 0700);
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

uint64_t LogFile::unwritten() {
  std::lock_guard<std::mutex> lock(m_);
  return unwritten_;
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
  uint64_t lostSince = 0;  // lines lost since the file last took a write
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
    // One time text per second, not per line; the batch in one write, so
    // that lines the file refuses can be counted.
    std::time_t lastSecond = -1;
    std::string stamp, text;
    for (const auto& [when, line] : batch) {
      const std::time_t s = std::chrono::system_clock::to_time_t(when);
      if (s != lastSecond) {
        lastSecond = s;
        stamp = UtcText(when);
      }
      text += stamp + " " + line + "\n";
    }
    batch.clear();
    std::fflush(file_);  // anything stdio holds for this file goes first
    size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = ::write(fileno(file_), text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    if (done < text.size()) {
      // Every line not wholly written is lost; a partly written one ends
      // here so that the next batch starts on a line of its own.
      const uint64_t lost = static_cast<uint64_t>(std::count(text.begin() + static_cast<std::ptrdiff_t>(done), text.end(), '\n'));
      const int e = errno;
      if (done > 0 && text[done - 1] != '\n' && ::write(fileno(file_), "\n", 1) < 0) {
      }
      if (lostSince == 0)  // once per outage, not per line
        std::fprintf(stderr, "thornwick_server: cannot write the log %s: %s; its lines are counted until it works again\n",
                     path_ == "-" ? "(standard output)" : path_.c_str(), std::strerror(e));
      lostSince += lost;
      std::lock_guard<std::mutex> lock(m_);
      unwritten_ += lost;
    } else if (lostSince > 0) {
      // Writable again: the log itself says what it misses.
      const std::string note = UtcText(std::chrono::system_clock::now()) + " log: " + std::to_string(lostSince) +
                               " lines could not be written before this one\n";
      if (::write(fileno(file_), note.data(), note.size()) == static_cast<ssize_t>(note.size())) lostSince = 0;
    }
    if (stop) return;
  }
}

}  // namespace server
