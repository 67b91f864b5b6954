// The HTTP side of the score server: libmicrohttpd parses HTTP (it accepts
// the game's bare line feeds and "//" targets) on a pool of epoll threads.
// A gate thread of our own accepts each connection first and holds it
// until the head of its first request has arrived whole: there the framing
// is checked (one Content-Length of plain digits, not beside a
// Transfer-Encoding) before the library sees a byte, the connection limits
// are kept, and when the server is full the connection that holds the
// most of it waits no longer (the slowest from the address with the most
// connections), so new addresses always find room.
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
#include <sys/socket.h>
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

// Checks the framing of a request head (the request line and the header
// lines, up to the empty line): 0 when it may be served, else the status to
// refuse it with (400: more than one Content-Length, one that is not plain
// digits or beyond 18 of them, Content-Length beside Transfer-Encoding, or
// a header line continued on the next).
int CheckRequestHead(const std::string& head);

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
    uint64_t badFraming = 0;    // requests refused for their framing
  };
  Counters counters() const { return {cut_.load(), overCap_.load(), shed_.load(), badFraming_.load()}; }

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
  std::atomic<uint64_t> cut_{0}, overCap_{0}, shed_{0}, badFraming_{0};

  // The gate: connections whose first request head has not arrived whole,
  // owned by the gate thread (their address counts are under connM_).
  struct Pending {
    std::string address, addressKey;
    sockaddr_storage addr{};
    socklen_t addrLen = 0;
    int64_t acceptedMs = 0;
  };
  void Gate();
  void Admit(int fd, const sockaddr_storage& addr, socklen_t len);
  void Examine(int fd);
  bool ShedOne(int64_t now);  // under connM_
  void DropPending(int fd);   // under connM_
  void RefuseHead(int fd, int status, const std::string& head, size_t peeked);
  int listenFd_ = -1, epollFd_ = -1, wakeFd_ = -1, innerFd_[2] = {-1, -1};
  std::unordered_map<int, Pending> pending_;
  std::thread gate_;

  // Password checks waiting for a worker; slots are taken before a
  // connection is suspended, so a full queue answers "busy" at once.
  // Hashing is the scarce resource: an address (an IPv6 /64) holds at most
  // kChecksPerAddress checks queued or running, and a free worker takes the
  // check of the address that has asked for the least hashing time lately
  // (each check asked for is charged the recent cost of one), so a player
  // who logs in now and then goes ahead of addresses that keep the workers
  // busy.
  struct HashUse {
    int outstanding = 0;  // checks queued or running
    double seconds = 0;   // hashing time asked for, decaying by half every kUseHalfLifeSec
    int64_t atMs = 0;     // when seconds was last brought up to date
  };
  double hashSeconds_ = 0.1;  // what one check has cost lately
  static constexpr int kChecksPerAddress = 2;
  static constexpr double kUseHalfLifeSec = 10;
  static constexpr size_t kMaxHashUse = 4096;  // addresses remembered
  double UseNow(HashUse& use, int64_t nowMs);
  std::mutex jobM_;
  std::condition_variable jobCv_;
  std::deque<std::unique_ptr<Job>> jobs_;
  std::unordered_map<std::string, HashUse> hashUse_;
  int slots_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> workers_;

  std::mutex watchM_;
  std::condition_variable watchCv_;
  bool watchStop_ = false;
  std::thread watcher_;
};

}  // namespace server
