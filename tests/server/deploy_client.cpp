// The game's side of the deployment test (deployment_test.sh), built on the
// game's own request tokens:
//   login PORT NAME PASSWORD               one login; prints the reply
//   upload PORT NAME PASSWORD LEVEL        one record in table 100 LEVEL + 1
//   fetch PORT TABLE                       prints the table's body
//   burst PORT NAME PASSWORD FIRST COUNT THREADS
//       COUNT uploads, levels FIRST.., from THREADS connections at a time
//       (each thread from its own loopback address, 127.0.0.11 on);
//       one line each: "LEVEL stored", "LEVEL kept" (a better record was
//       there), or "LEVEL STATUS": the HTTP status, "hung" when no reply
//       came within 5 s, "cut" when the connection ended without one
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "scores/dates.h"
#include "scores/online.h"
#include "scores/wire.h"

namespace {

// One HTTP/1.0 GET on a loopback port: the status ("hung", "cut") and body.
// from: the loopback address it comes from (players' machines are many;
// the server budgets its password checks per address).
std::pair<std::string, std::string> Get(int port, const std::string& target, const char* from = "127.0.0.1") {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in source{};
  source.sin_family = AF_INET;
  inet_pton(AF_INET, from, &source.sin_addr);
  bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return {"cut", ""};
  }
  const std::string req = "GET " + target + " HTTP/1.0\r\nHost: scores\r\n\r\n";
  if (send(fd, req.data(), req.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(req.size())) {
    close(fd);
    return {"cut", ""};
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  std::string reply;
  char buf[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) {
      close(fd);
      return {"hung", ""};
    }
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    reply.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  const size_t sp = reply.find(' '), body = reply.find("\r\n\r\n");
  if (reply.rfind("HTTP/", 0) != 0 || sp == std::string::npos || body == std::string::npos) return {"cut", ""};
  return {reply.substr(sp + 1, 3), reply.substr(body + 4)};
}

// A record a game can make, in table 100 level + 1.
scores::Scores Record(int level) {
  scores::Scores r;
  r.Score = 1007;
  r.Name = scores::OnlineName;
  r.Timestamp = scores::MakeTimestamp();
  r.GameMode = 1;
  r.Level = level;
  r.Best[2] = 21;
  r.Best[3] = 11;
  r.Best[4] = 1;
  r.Best[6] = 101;
  return r;
}

std::string UploadPath(int level) {
  return "/vurezar/scores.php?week=" + std::to_string(scores::WeekNumber) +
         "&input=" + scores::UploadInput(Record(level));
}

}  // namespace

int main(int argc, char** argv) {
  const std::string cmd = argc > 1 ? argv[1] : "";
  if (argc < 3) {
    std::fprintf(stderr, "usage: see the file's head\n");
    return 2;
  }
  const int port = std::atoi(argv[2]);
  if (cmd == "fetch" && argc == 4) {
    const auto [status, body] = Get(port, "/vurezar/tables/" + std::to_string(scores::WeekNumber) + "/" + argv[3] + ".txt");
    std::printf("%s %s", status.c_str(), body.c_str());
    return 0;
  }
  if (argc < 5) return 2;
  scores::OnlineName = argv[3];
  scores::OnlinePassword = argv[4];
  if (cmd == "login") {
    const auto [status, body] =
        Get(port, "/vurezar/login.php?week=" + std::to_string(scores::WeekNumber) + "&input=" + scores::LoginInput());
    std::printf("%s %s\n", status.c_str(), body.c_str());
    return 0;
  }
  if (cmd == "upload" && argc == 6) {
    const auto [status, body] = Get(port, UploadPath(std::atoi(argv[5])));
    std::printf("%s %s\n", status.c_str(), body.c_str());
    return 0;
  }
  if (cmd == "burst" && argc == 8) {
    const int first = std::atoi(argv[5]), count = std::atoi(argv[6]), threads = std::atoi(argv[7]);
    std::vector<std::string> paths;  // the tokens use the client's globals: made here, sent below
    for (int i = 0; i < count; ++i) paths.push_back(UploadPath(first + i));
    std::atomic<int> next{0};
    std::mutex out;
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
      pool.emplace_back([&, t] {
        // Each thread a player machine of its own, as the burst stands for many.
        const std::string from = "127.0.0." + std::to_string(11 + t);
        for (int i; (i = next++) < count;) {
          const auto [status, body] = Get(port, paths[static_cast<size_t>(i)], from.c_str());
          // An upload is acknowledged only by this reply.
          const bool stored = status == "200" && body.rfind("Score stored in table ", 0) == 0;
          const bool kept = status == "200" && body.rfind("Score kept", 0) == 0;
          std::lock_guard<std::mutex> lock(out);
          std::printf("%d %s\n", first + i, stored ? "stored" : kept ? "kept" : status.c_str());
          std::fflush(stdout);
        }
      });
    for (auto& t : pool) t.join();
    return 0;
  }
  std::fprintf(stderr, "unknown command %s\n", cmd.c_str());
  return 2;
}
