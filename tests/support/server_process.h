// The real score server program for tests: started on a loopback port of
// the kernel's choosing with a scratch database and configuration, stopped
// (and its files removed) when the object goes.
#pragma once
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace testserver {

// Runs thornwick_server on loopback with a port of the kernel's choosing.
class ServerProcess {
 public:
  static constexpr const char* kConfig =
      "motd = Live server\nconnection_timeout = 3\nrequest_timeout = 1\nhash_ops = 1\nhash_memory_kib = 8192\n"
      "max_connections_per_address = 6\nregistrations_per_address_per_hour = 1000\n";

  explicit ServerProcess(const std::string& config = kConfig, const std::string& bind = "127.0.0.1",
                         const std::string& tag = "live") {
    const std::string dir = ::testing::TempDir();
    conf_ = dir + tag + "_server_" + std::to_string(getpid()) + ".conf";
    db_ = dir + tag + "_server_" + std::to_string(getpid()) + ".db";
    for (const char* ext : {"", "-wal", "-shm"}) std::remove((db_ + ext).c_str());
    std::ofstream(conf_) << config;
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      close(out[0]);
      execl(THORNWICK_SERVER_BIN, THORNWICK_SERVER_BIN, "--port", "0", "--bind", bind.c_str(), "--config",
            conf_.c_str(), "--db", db_.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    // First line: "thornwick_server listening on ...:PORT".
    std::string line;
    char c;
    pollfd p{out[0], POLLIN, 0};
    while (line.find('\n') == std::string::npos && poll(&p, 1, 10000) > 0 && read(out[0], &c, 1) == 1) line += c;
    close(out[0]);
    const size_t colon = line.rfind(':');
    if (colon != std::string::npos) port_ = std::atoi(line.c_str() + colon + 1);
  }
  ~ServerProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      WaitForExit(5000);
      if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
      }
    }
    for (const char* ext : {"", "-wal", "-shm"}) std::remove((db_ + ext).c_str());
    std::remove(conf_.c_str());
  }
  // Milliseconds until the process ended, or -1 when it is still running then.
  int WaitForExit(int limitMs) {
    const auto start = std::chrono::steady_clock::now();
    int status = 0;
    while (pid_ > 0) {
      const int ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now() - start).count());
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return ms;
      }
      if (ms > limitMs) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }
  void Signal(int sig) const { kill(pid_, sig); }
  int port() const { return port_; }
  const std::string& db() const { return db_; }
  bool Running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  std::string db_, conf_;
};

}  // namespace testserver
