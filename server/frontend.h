// The HTTP side of the score server: libmicrohttpd parses HTTP (it accepts
// the game's bare line feeds and "//" targets) on a pool of epoll threads.
// Those threads answer table fetches from memory; logins and uploads are
// suspended and handed to worker threads that do the hashing and the
// database work, then resumed with their reply. A watchdog thread cuts
// connections that have not delivered a whole request within the deadline,
// however slowly they trickle, and the per-address connection cap is kept
// here (IPv6 clients counted per /64).
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "server/config.h"
#include "server/logs.h"
#include "server/service.h"

struct MHD_Daemon;
struct MHD_Connection;

namespace server {

// A bound, listening TCP socket. bind "::" listens on IPv6 and IPv4 alike
// (falling back to IPv4 where the host has no IPv6). False with a message
// that says what to do (a port below 1024 without the capability, a port in use).
bool ListenSocket(const std::string& bind, int port, int& fd, std::string& shown, std::string& error);

class Frontend {
 public:
  Frontend(const Config& cfg, Service& service, LogFile& accessLog);
  ~Frontend();

  // Serves on the listening socket (taken over). False with a message.
  bool Start(int listenFd, std::string& error);
  int port() const { return port_; }
  // Stops accepting, answers what is queued with "busy", waits for the
  // checks under way, and closes every connection.
  void Stop();

  struct Counters {
    uint64_t cut = 0;           // requests not whole within the deadline
    uint64_t overAddressCap = 0;
    uint64_t shed = 0;          // idle or slow connections closed to make room
  };
  Counters counters() const { return {cut_.load(), overCap_.load(), shed_.load()}; }

  // ---- for the libmicrohttpd callbacks ----
  struct Connection;
  struct Exchange;
  struct Job;
  Connection* Opened(MHD_Connection* c);
  void Closed(Connection* conn);
  int OnRequest(MHD_Connection* c, const char* url, const char* method, const char* version, size_t* uploadSize,
                void** state);
  void Completed(MHD_Connection* c, Exchange* ex, bool ok);

 private:
  int Respond(MHD_Connection* c, Exchange* ex, const Reply& reply);
  void Work();
  void Watch();
  int64_t NowMs() const;

  const Config cfg_;
  Service& service_;
  LogFile& access_;
  MHD_Daemon* daemon_ = nullptr;
  int port_ = 0;

  // Open connections, for the deadline and the per-address cap.
  std::mutex connM_;
  std::vector<Connection*> conns_;
  std::unordered_map<std::string, int> perAddress_;
  std::atomic<uint64_t> cut_{0}, overCap_{0}, shed_{0};

  // Password checks waiting for a worker; slots are taken before a
  // connection is suspended, so a full queue answers "busy" at once.
  std::mutex jobM_;
  std::condition_variable jobCv_;
  std::deque<std::unique_ptr<Job>> jobs_;
  int slots_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> workers_;

  std::mutex watchM_;
  std::condition_variable watchCv_;
  bool watchStop_ = false;
  std::thread watcher_;
};

}  // namespace server
