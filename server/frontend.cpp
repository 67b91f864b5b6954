// The HTTP side: libmicrohttpd callbacks, the worker threads for password
// checks, and the watchdog for request deadlines.
#include "server/frontend.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <optional>

#include "media/base/mstring.h"

namespace server {

using Clock = std::chrono::steady_clock;

struct Frontend::Connection {
  int fd = -1;
  std::string address, addressKey;
  // Steady-clock milliseconds by which the request under way must be whole;
  // 0 while a request is being answered.
  std::atomic<int64_t> deadlineMs{0};
  size_t index = 0;  // position in conns_
};

// One request and its answer.
struct Frontend::Exchange {
  Connection* conn = nullptr;
  std::string method, path, account;
  std::string client;  // the client's address (behind a trusted proxy, the one it names)
  int64_t startMs = 0;
  int status = 0;
  size_t bytes = 0;
  bool queued = false;
  bool http10 = false;
  std::optional<Reply> reply;  // set by a worker before it resumes the connection
};

struct Frontend::Job {
  Check check;
  Exchange* ex = nullptr;
  MHD_Connection* c = nullptr;
  int64_t queuedMs = 0;
};

namespace {

// A check that waited this long for a worker is answered "busy": the player
// is better served by a quick retry than by a reply that never comes.
constexpr int64_t kMaxQueueWaitMs = 5000;
constexpr int kWorkerNice = 10;  // hashing yields the processor to the polling threads

std::string AddressText(const sockaddr* sa) {
  char buf[INET6_ADDRSTRLEN] = "?";
  if (sa && sa->sa_family == AF_INET)
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(sa)->sin_addr, buf, sizeof buf);
  else if (sa && sa->sa_family == AF_INET6)
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(sa)->sin6_addr, buf, sizeof buf);
  std::string s = buf;
  if (s.rfind("::ffff:", 0) == 0 && s.find('.') != std::string::npos) s = s.substr(7);  // IPv4 on a dual-stack socket
  return s;
}

std::string Value(MHD_Connection* c, enum MHD_ValueKind kind, const char* key) {
  // Keys are looked up without regard to case: "week" and "Week".
  const char* v = MHD_lookup_connection_value(c, kind, key);
  return v ? v : "";
}

void FreeBody(void* cls) { delete static_cast<std::shared_ptr<const std::string>*>(cls); }

void NotifyConnection(void* cls, MHD_Connection* c, void** socketContext, enum MHD_ConnectionNotificationCode toe) {
  auto* front = static_cast<Frontend*>(cls);
  if (toe == MHD_CONNECTION_NOTIFY_STARTED) *socketContext = front->Opened(c);
  else if (*socketContext) front->Closed(static_cast<Frontend::Connection*>(*socketContext));
}

MHD_Result AccessHandler(void* cls, MHD_Connection* c, const char* url, const char* method, const char* version,
                         const char* /*upload*/, size_t* uploadSize, void** state) {
  return static_cast<Frontend*>(cls)->OnRequest(c, url, method, version, uploadSize, state) ? MHD_YES : MHD_NO;
}

void RequestCompleted(void* cls, MHD_Connection* c, void** state, enum MHD_RequestTerminationCode toe) {
  static_cast<Frontend*>(cls)->Completed(c, static_cast<Frontend::Exchange*>(*state),
                                         toe == MHD_REQUEST_TERMINATED_COMPLETED_OK);
  *state = nullptr;
}

// The library's own messages (mostly clients that vanish), at most a few a
// minute so that an attack cannot flood the journal.
void LibraryLog(void*, const char* fmt, va_list ap) {
  static std::mutex m;
  static int64_t minute = -1;
  static int count = 0;
  const int64_t now =
      std::chrono::duration_cast<std::chrono::minutes>(Clock::now().time_since_epoch()).count();
  std::lock_guard<std::mutex> lock(m);
  if (now != minute) {
    minute = now;
    count = 0;
  }
  if (++count > 10) return;
  std::fputs("thornwick_server: http: ", stderr);
  std::vfprintf(stderr, fmt, ap);
  std::fflush(stderr);
}

}  // namespace

bool ListenSocket(const std::string& bind, int port, int& fd, std::string& shown, std::string& error) {
  sockaddr_storage ss{};
  socklen_t len = 0;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&ss);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&ss);
  const bool both = bind == "::";
  if (inet_pton(AF_INET6, bind.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(static_cast<uint16_t>(port));
    len = sizeof *v6;
  } else if (inet_pton(AF_INET, bind.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(static_cast<uint16_t>(port));
    len = sizeof *v4;
  } else {
    error = "bind needs a numeric IPv4 or IPv6 address, not \"" + bind + "\"";
    return false;
  }
  fd = socket(ss.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0 && both && (errno == EAFNOSUPPORT || errno == EPROTONOSUPPORT)) {
    std::fprintf(stderr, "thornwick_server: this host has no IPv6; listening on IPv4 only\n");
    return ListenSocket("0.0.0.0", port, fd, shown, error);
  }
  if (fd < 0) {
    error = std::string("cannot create a socket: ") + std::strerror(errno);
    return false;
  }
  const int on = 1, off = 0;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (ss.ss_family == AF_INET6) setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, both ? &off : &on, sizeof on);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&ss), len) != 0) {
    const int e = errno;
    ::close(fd);
    fd = -1;
    const std::string where = (ss.ss_family == AF_INET6 ? "[" + bind + "]" : bind) + ":" + std::to_string(port);
    if (e == EACCES && port < 1024)
      error = "no permission to listen on " + where +
              ": ports below 1024 need root or the CAP_NET_BIND_SERVICE capability (the systemd unit grants it)";
    else if (e == EADDRINUSE)
      error = where + " is in use by another program (port, bind)";
    else if (e == EADDRNOTAVAIL)
      error = where + ": no interface of this host has that address (bind)";
    else
      error = "cannot listen on " + where + ": " + std::strerror(e);
    return false;
  }
  if (listen(fd, 1024) != 0) {
    error = std::string("cannot listen: ") + std::strerror(errno);
    ::close(fd);
    fd = -1;
    return false;
  }
  sockaddr_storage got{};
  socklen_t gotLen = sizeof got;
  getsockname(fd, reinterpret_cast<sockaddr*>(&got), &gotLen);
  const int actual = ntohs(got.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&got)->sin6_port
                                                     : reinterpret_cast<sockaddr_in*>(&got)->sin_port);
  shown = (both ? "IPv6 and IPv4, [::]" : ss.ss_family == AF_INET6 ? "[" + bind + "]" : bind) + ":" +
          std::to_string(actual);
  return true;
}

Frontend::Frontend(const Config& cfg, Service& service, LogFile& accessLog)
    : cfg_(cfg), service_(service), access_(accessLog) {}

Frontend::~Frontend() { Stop(); }

int64_t Frontend::NowMs() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

bool Frontend::Start(int listenFd, std::string& error) {
  sockaddr_storage ss{};
  socklen_t len = sizeof ss;
  getsockname(listenFd, reinterpret_cast<sockaddr*>(&ss), &len);
  port_ = ntohs(ss.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port
                                         : reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
  listenFd_ = listenFd;
  // The library listens on one end of a socket pair nobody writes to: every
  // connection comes from the gate (MHD_add_connection), and the pool of
  // polling threads needs a listening socket of its own.
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, innerFd_) != 0) {
    error = std::string("cannot create a socket pair: ") + std::strerror(errno);
    return false;
  }
  for (int i = 0; i < cfg_.maxConcurrentHashes; ++i) workers_.emplace_back([this] { Work(); });
  watcher_ = std::thread([this] { Watch(); });
  const unsigned flags =
      MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_ITC | MHD_USE_ERROR_LOG;
  daemon_ = MHD_start_daemon(
      flags, 0, nullptr, nullptr, &AccessHandler, this,
      MHD_OPTION_EXTERNAL_LOGGER, &LibraryLog, nullptr,  // first, so that it sees every message
      MHD_OPTION_LISTEN_SOCKET, innerFd_[0],
      MHD_OPTION_THREAD_POOL_SIZE, static_cast<unsigned>(cfg_.threads),
      // The gate keeps max_connections; connections it sheds take a moment
      // to close, so the library's own limit leaves room above it.
      MHD_OPTION_CONNECTION_LIMIT, static_cast<unsigned>(cfg_.maxConnections) * 2 + 16,
      MHD_OPTION_CONNECTION_TIMEOUT, static_cast<unsigned>(cfg_.connectionTimeoutSec),
      MHD_OPTION_CONNECTION_MEMORY_LIMIT, cfg_.maxRequestBytes,
      MHD_OPTION_STRICT_FOR_CLIENT, 0,  // bare line feeds are what the game sends
      MHD_OPTION_NOTIFY_CONNECTION, &NotifyConnection, this,
      MHD_OPTION_NOTIFY_COMPLETED, &RequestCompleted, this,
      MHD_OPTION_END);
  if (!daemon_) {
    error = "the HTTP library did not start (threads, max_connections, max_request_bytes)";
    Stop();
    return false;
  }
  epollFd_ = epoll_create1(EPOLL_CLOEXEC);
  wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.fd = listenFd_;
  bool ok = epollFd_ >= 0 && wakeFd_ >= 0 && epoll_ctl(epollFd_, EPOLL_CTL_ADD, listenFd_, &ev) == 0;
  ev.data.fd = wakeFd_;
  ok = ok && epoll_ctl(epollFd_, EPOLL_CTL_ADD, wakeFd_, &ev) == 0;
  if (!ok) {
    error = std::string("cannot watch the listening socket: ") + std::strerror(errno);
    Stop();
    return false;
  }
  gate_ = std::thread([this] { Gate(); });
  return true;
}

void Frontend::Stop() {
  // No new connections from here on: the gate closes the listening socket
  // and the connections it still holds.
  if (gate_.joinable()) {
    const uint64_t one = 1;
    if (::write(wakeFd_, &one, sizeof one) < 0) {
    }
    gate_.join();
  }
  for (int* fd : {&listenFd_, &epollFd_, &wakeFd_})
    if (*fd >= 0) {
      ::close(*fd);
      *fd = -1;
    }
  if (daemon_) {
    const MHD_socket inner = MHD_quiesce_daemon(daemon_);
    if (inner != MHD_INVALID_SOCKET) ::close(inner);
    innerFd_[0] = -1;
  }
  for (int& fd : innerFd_)
    if (fd >= 0) {
      ::close(fd);
      fd = -1;
    }
  // Queued checks are answered "busy"; the ones under way finish (a hash is
  // a fraction of a second). Every suspended connection is resumed before
  // the library may stop.
  std::deque<std::unique_ptr<Job>> left;
  {
    std::lock_guard<std::mutex> lock(jobM_);
    stopping_ = true;
    left.swap(jobs_);
  }
  jobCv_.notify_all();
  for (auto& job : left) {
    job->ex->reply = service_.Busy(job->check);
    MHD_resume_connection(job->c);
  }
  for (std::thread& t : workers_) t.join();
  workers_.clear();
  {
    std::lock_guard<std::mutex> lock(watchM_);
    watchStop_ = true;
  }
  watchCv_.notify_all();
  if (watcher_.joinable()) watcher_.join();
  if (daemon_) MHD_stop_daemon(daemon_);
  daemon_ = nullptr;
}

// ---- connections ----------------------------------------------------------------

Frontend::Connection* Frontend::Opened(MHD_Connection* c) {
  auto* conn = new Connection;
  const MHD_ConnectionInfo* fd = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD);
  const MHD_ConnectionInfo* addr = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  conn->fd = fd ? fd->connect_fd : -1;
  conn->address = AddressText(addr ? addr->client_addr : nullptr);
  conn->addressKey = AddressKey(conn->address);
  conn->deadlineMs = NowMs() + cfg_.requestTimeoutSec * 1000LL;
  // The gate counted it against its address when it was accepted.
  std::lock_guard<std::mutex> lock(connM_);
  conn->index = conns_.size();
  conns_.push_back(conn);
  return conn;
}

// ---- the gate ---------------------------------------------------------------------

int CheckRequestHead(const std::string& head) {
  int lengths = 0;
  bool transferEncoding = false;
  size_t at = head.find('\n');  // past the request line
  while (at != std::string::npos && at + 1 < head.size()) {
    const size_t start = at + 1;
    at = head.find('\n', start);
    std::string line = head.substr(start, at == std::string::npos ? std::string::npos : at - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) break;                          // the end of the head
    if (line[0] == ' ' || line[0] == '\t') return 400;  // a header continued: it could hide a length
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;  // the library refuses it
    const std::string name = media::Lower(line.substr(0, colon));
    if (name == "transfer-encoding") transferEncoding = true;
    if (name != "content-length") continue;
    size_t v = colon + 1, end = line.size();
    while (v < end && (line[v] == ' ' || line[v] == '\t')) ++v;
    while (end > v && (line[end - 1] == ' ' || line[end - 1] == '\t')) --end;
    if (++lengths > 1 || end == v || end - v > 18 || line.find_first_not_of("0123456789", v) < end) return 400;
  }
  return lengths > 0 && transferEncoding ? 400 : 0;
}

void Frontend::Gate() {
  constexpr int kEvents = 64;
  epoll_event events[kEvents];
  for (;;) {
    const int n = epoll_wait(epollFd_, events, kEvents, 100);
    for (int i = 0; i < n; ++i) {
      const int fd = events[i].data.fd;
      if (fd == wakeFd_) {
        std::lock_guard<std::mutex> lock(connM_);
        while (!pending_.empty()) DropPending(pending_.begin()->first);
        return;
      }
      if (fd != listenFd_) {
        Examine(fd);
        continue;
      }
      for (;;) {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        const int client = accept4(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (client < 0) break;  // none left (or out of descriptors: the next round tries again)
        Admit(client, addr, len);
      }
    }
    // Heads not whole within the deadline, however slowly they trickle: cut.
    const int64_t now = NowMs();
    std::lock_guard<std::mutex> lock(connM_);
    for (auto it = pending_.begin(); it != pending_.end();) {
      const int fd = it->first;
      const bool late = now - it->second.acceptedMs >= cfg_.requestTimeoutSec * 1000LL;
      ++it;
      if (late) {
        ++cut_;
        DropPending(fd);
      }
    }
  }
}

void Frontend::Admit(int fd, const sockaddr_storage& addr, socklen_t len) {
  Pending p;
  p.address = AddressText(reinterpret_cast<const sockaddr*>(&addr));
  p.addressKey = AddressKey(p.address);
  p.addr = addr;
  p.addrLen = len;
  p.acceptedMs = NowMs();
  {
    std::lock_guard<std::mutex> lock(connM_);
    auto count = perAddress_.find(p.addressKey);
    if (count != perAddress_.end() && count->second >= cfg_.maxConnectionsPerAddress &&
        !IsTrustedProxy(cfg_, p.address)) {
      // Over the cap: ended before a byte is read (a trusted proxy carries
      // many players and has no cap).
      ++overCap_;
      ::close(fd);
      return;
    }
    if (pending_.size() + conns_.size() >= static_cast<size_t>(cfg_.maxConnections) && !ShedOne(p.acceptedMs)) {
      ::close(fd);  // every connection is being answered: no room
      return;
    }
    ++perAddress_[p.addressKey];
    pending_.emplace(fd, std::move(p));
  }
  epoll_event ev{};
  ev.events = EPOLLIN | EPOLLRDHUP | EPOLLET;  // each arrival once: the head is read with MSG_PEEK
  ev.data.fd = fd;
  if (epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &ev) != 0) {
    std::lock_guard<std::mutex> lock(connM_);
    DropPending(fd);
  }
}

bool Frontend::ShedOne(int64_t now) {
  // The connection that waits on behalf of the address holding the most
  // connections; of those, the one that has waited longest. First among
  // those still sending their head, then among kept-alive idle ones; a
  // connection being answered is never shed.
  auto weight = [&](const std::string& key) {
    const auto it = perAddress_.find(key);
    return it == perAddress_.end() ? 0 : it->second;
  };
  int victim = -1, most = 0;
  int64_t oldest = now + 1;
  for (const auto& [fd, p] : pending_) {
    const int w = weight(p.addressKey);
    if (w > most || (w == most && p.acceptedMs < oldest)) {
      victim = fd;
      most = w;
      oldest = p.acceptedMs;
    }
  }
  if (victim >= 0) {
    ++shed_;
    DropPending(victim);
    return true;
  }
  Connection* idle = nullptr;
  for (Connection* conn : conns_) {
    const int64_t deadline = conn->deadlineMs.load(std::memory_order_relaxed);
    if (deadline == 0 || conn->fd < 0) continue;  // being answered, or already cut
    const int w = weight(conn->addressKey);
    if (!idle || w > most || (w == most && deadline < oldest)) {
      idle = conn;
      most = w;
      oldest = deadline;
    }
  }
  if (!idle) return false;
  ++shed_;
  idle->deadlineMs = 0;
  shutdown(idle->fd, SHUT_RDWR);  // the library closes it and lets go of its count
  return true;
}

void Frontend::DropPending(int fd) {
  auto it = pending_.find(fd);
  if (it == pending_.end()) return;
  auto count = perAddress_.find(it->second.addressKey);
  if (count != perAddress_.end() && --count->second <= 0) perAddress_.erase(count);
  pending_.erase(it);
  epoll_ctl(epollFd_, EPOLL_CTL_DEL, fd, nullptr);
  ::close(fd);
}

void Frontend::Examine(int fd) {
  if (!pending_.count(fd)) return;
  std::string buf(cfg_.maxRequestBytes, '\0');
  const ssize_t n = recv(fd, buf.data(), buf.size(), MSG_PEEK);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
  if (n <= 0) {  // gone before its request was whole
    std::lock_guard<std::mutex> lock(connM_);
    DropPending(fd);
    return;
  }
  buf.resize(static_cast<size_t>(n));
  size_t end = buf.find("\n\n");
  const size_t crlf = buf.find("\n\r\n");
  if (crlf != std::string::npos && (end == std::string::npos || crlf < end)) end = crlf;
  if (end == std::string::npos) {
    // Not whole yet; a head that fills the whole allowance never will be.
    if (buf.size() >= cfg_.maxRequestBytes) RefuseHead(fd, 431, buf, buf.size());
    return;
  }
  const std::string head = buf.substr(0, end + 1);
  if (const int status = CheckRequestHead(head)) {
    ++badFraming_;
    RefuseHead(fd, status, head, buf.size());
    return;
  }
  // Whole and sound: the library takes it over (and closes it on failure).
  Pending p;
  {
    std::lock_guard<std::mutex> lock(connM_);
    p = std::move(pending_[fd]);
    pending_.erase(fd);
  }
  epoll_ctl(epollFd_, EPOLL_CTL_DEL, fd, nullptr);
  if (MHD_add_connection(daemon_, fd, reinterpret_cast<const sockaddr*>(&p.addr), p.addrLen) != MHD_YES) {
    std::lock_guard<std::mutex> lock(connM_);
    auto count = perAddress_.find(p.addressKey);
    if (count != perAddress_.end() && --count->second <= 0) perAddress_.erase(count);
  }
}

void Frontend::RefuseHead(int fd, int status, const std::string& head, size_t peeked) {
  // What was peeked is read, so that closing does not reset the connection
  // before the client has the reply; then one reply, and the end.
  std::string sink(peeked, '\0');
  if (recv(fd, sink.data(), sink.size(), 0) < 0) {
  }
  const std::string body = status == 400 ? "Request framing refused: one Content-Length of digits, no body"
                                         : "Request head too large";
  const std::string reply = "HTTP/1.1 " + std::to_string(status) +
                            (status == 400 ? " Bad Request" : " Request Header Fields Too Large") +
                            "\r\nConnection: close\r\nContent-Type: text/plain; charset=ISO-8859-1\r\nContent-Length: " +
                            std::to_string(body.size()) + "\r\n\r\n" + body;
  if (send(fd, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0) {
  }
  shutdown(fd, SHUT_WR);
  std::string address;
  {
    std::lock_guard<std::mutex> lock(connM_);
    address = pending_.count(fd) ? pending_[fd].address : "?";
    DropPending(fd);
  }
  if (access_.enabled()) {
    // Method and target without the query (its tokens carry the password).
    const size_t target = head.find(' ');
    const size_t cut = std::min({head.find('\n'), head.find('?'), head.find(' ', target == std::string::npos ? 0 : target + 1)});
    const std::string line = head.substr(0, cut);
    access_.Write(LogField(address, 64) + " \"" + LogField(line, 200) + "\" " + std::to_string(status) + " " +
                  std::to_string(body.size()) + " 0ms");
  }
}

void Frontend::Closed(Connection* conn) {
  {
    // The library calls this before it closes the socket, so the watchdog
    // (under the same lock) never shuts down a number already reused.
    std::lock_guard<std::mutex> lock(connM_);
    Connection* last = conns_.back();
    conns_[conn->index] = last;
    last->index = conn->index;
    conns_.pop_back();
    auto it = perAddress_.find(conn->addressKey);
    if (it != perAddress_.end() && --it->second <= 0) perAddress_.erase(it);
  }
  delete conn;
}

void Frontend::Watch() {
  std::unique_lock<std::mutex> lock(watchM_);
  while (!watchCv_.wait_for(lock, std::chrono::milliseconds(100), [&] { return watchStop_; })) {
    const int64_t now = NowMs();
    std::lock_guard<std::mutex> conns(connM_);
    for (Connection* conn : conns_) {
      const int64_t deadline = conn->deadlineMs.load(std::memory_order_relaxed);
      if (deadline == 0 || now < deadline) continue;
      // Not a whole request in time, however slowly it trickled: cut. The
      // library sees the shut socket and closes the connection.
      conn->deadlineMs = 0;
      ++cut_;
      if (conn->fd >= 0) shutdown(conn->fd, SHUT_RDWR);
    }
  }
}

// ---- requests -------------------------------------------------------------------

int Frontend::OnRequest(MHD_Connection* c, const char* url, const char* method, const char* version,
                        size_t* uploadSize, void** state) {
  auto* ex = static_cast<Exchange*>(*state);
  if (!ex) {
    // The whole head has arrived: the deadline is met.
    ex = new Exchange;
    *state = ex;
    const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    ex->conn = info ? static_cast<Connection*>(info->socket_context) : nullptr;
    if (ex->conn) ex->conn->deadlineMs = 0;
    ex->method = method ? method : "";
    ex->path = url ? url : "";
    ex->startMs = NowMs();
    ex->http10 = version && std::strcmp(version, MHD_HTTP_VERSION_1_0) == 0;
    // Two lengths on a later request of a kept-alive connection (the gate
    // checked the first): refused, and the connection closed.
    int lengths = 0;
    MHD_get_connection_values(
        c, MHD_HEADER_KIND,
        [](void* cls, enum MHD_ValueKind, const char* key, const char*) {
          if (media::Lower(key) == "content-length") ++*static_cast<int*>(cls);
          return MHD_YES;
        },
        &lengths);
    if (lengths > 1) {
      Reply r;
      r.status = 400;
      r.body = std::make_shared<const std::string>("Request framing refused: one Content-Length of digits, no body");
      return Respond(c, ex, r);
    }
    // A body is never wanted: refuse it before a byte of it is read (the
    // library then closes the connection), and other methods with it.
    const std::string length = Value(c, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
    const bool body = (!length.empty() && length.find_first_not_of('0') != std::string::npos) ||
                      !Value(c, MHD_HEADER_KIND, MHD_HTTP_HEADER_TRANSFER_ENCODING).empty();
    if (body) {
      Reply r;
      r.status = 413;
      r.body = std::make_shared<const std::string>("Requests with a body are not served");
      return Respond(c, ex, r);
    }
    if (ex->method != "GET" && ex->method != "HEAD") {
      Reply r;
      r.status = 405;
      r.body = std::make_shared<const std::string>("Only GET requests are served");
      return Respond(c, ex, r);
    }
    // Answering on this first call would make the library close the
    // connection instead of keeping it alive: answer on the next.
    return MHD_YES;
  }
  if (*uploadSize != 0) {
    *uploadSize = 0;
    return MHD_YES;
  }
  if (ex->reply) return Respond(c, ex, *ex->reply);  // resumed after its check
  if (ex->queued) return MHD_YES;

  Request req;
  req.method = ex->method;
  req.path = ex->path;
  req.week = Value(c, MHD_GET_ARGUMENT_KIND, "week");
  req.input = Value(c, MHD_GET_ARGUMENT_KIND, "input");
  req.address = ex->client =
      ClientAddress(cfg_, ex->conn ? ex->conn->address : "?", Value(c, MHD_HEADER_KIND, "X-Real-IP"));
  auto job = std::make_unique<Job>();
  std::optional<Reply> now = service_.Begin(req, job->check);
  if (now) return Respond(c, ex, *now);

  {
    std::lock_guard<std::mutex> lock(jobM_);
    if (stopping_ || slots_ >= cfg_.maxQueuedChecks + cfg_.maxConcurrentHashes) {
      now = service_.Busy(job->check);
    } else {
      if (hashUse_.size() >= kMaxHashUse && !hashUse_.count(job->check.addressKey)) {
        // Forget the addresses with nothing under way (their history only
        // ever put them behind others).
        for (auto it = hashUse_.begin(); it != hashUse_.end();)
          it = it->second.outstanding == 0 ? hashUse_.erase(it) : std::next(it);
      }
      // Every check asked for counts against its address at once, answered
      // or not: an address that asks more often than others goes behind
      // them, even before any of its checks has run.
      HashUse& use = hashUse_[job->check.addressKey];
      use.seconds = UseNow(use, NowMs()) + hashSeconds_;
      if (use.outstanding >= kChecksPerAddress) {
        now = service_.Busy(job->check);
      } else {
        ++use.outstanding;
        ++slots_;
      }
    }
  }
  if (now) return Respond(c, ex, *now);
  ex->queued = true;
  job->ex = ex;
  job->c = c;
  job->queuedMs = NowMs();
  MHD_suspend_connection(c);
  {
    std::lock_guard<std::mutex> lock(jobM_);
    jobs_.push_back(std::move(job));
  }
  jobCv_.notify_one();
  return MHD_YES;
}

void Frontend::Work() {
  // Lower priority than the polling threads: a table fetch never waits for
  // a hash to give up the processor.
  setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), kWorkerNice);
  for (;;) {
    std::unique_ptr<Job> job;
    {
      std::unique_lock<std::mutex> lock(jobM_);
      jobCv_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) return;  // stopping
      // The check of the address that used the least hashing lately; of
      // equals, the one that came first.
      const int64_t now = NowMs();
      auto pick = jobs_.begin();
      double least = UseNow(hashUse_[(*pick)->check.addressKey], now);
      for (auto it = std::next(jobs_.begin()); it != jobs_.end(); ++it) {
        const double used = UseNow(hashUse_[(*it)->check.addressKey], now);
        if (used < least) {
          least = used;
          pick = it;
        }
      }
      job = std::move(*pick);
      jobs_.erase(pick);
    }
    const int64_t startMs = NowMs();
    const bool stale = startMs - job->queuedMs > kMaxQueueWaitMs;
    job->ex->reply = stale ? service_.Busy(job->check) : service_.Finish(job->check);
    {
      std::lock_guard<std::mutex> lock(jobM_);
      --slots_;
      --hashUse_[job->check.addressKey].outstanding;
      // What a check costs, for charging the next ones.
      if (!stale) hashSeconds_ = 0.8 * hashSeconds_ + 0.2 * static_cast<double>(NowMs() - startMs) / 1000.0;
    }
    MHD_resume_connection(job->c);
  }
}

double Frontend::UseNow(HashUse& use, int64_t nowMs) {
  if (nowMs > use.atMs) {
    use.seconds *= std::exp2(-static_cast<double>(nowMs - use.atMs) / (1000.0 * kUseHalfLifeSec));
    use.atMs = nowMs;
  }
  return use.seconds;
}

int Frontend::Respond(MHD_Connection* c, Exchange* ex, const Reply& reply) {
  ex->status = reply.status;
  ex->bytes = reply.body->size();
  ex->account = reply.account;
  // The response borrows the (possibly cached) body and keeps it alive.
  auto* keep = new std::shared_ptr<const std::string>(reply.body);
  MHD_Response* r = MHD_create_response_from_buffer_with_free_callback_cls(
      reply.body->size(), const_cast<char*>(reply.body->data()), &FreeBody, keep);
  if (!r) {
    delete keep;
    return MHD_NO;
  }
  MHD_add_response_header(r, MHD_HTTP_HEADER_CONTENT_TYPE, reply.contentType.c_str());
  // HTTP/1.0 clients (the game) get an HTTP/1.0 answer and a closed
  // connection; HTTP/1.1 clients keep theirs alive.
  if (ex->http10) MHD_set_response_options(r, MHD_RF_HTTP_VERSION_1_0_RESPONSE, MHD_RO_END);
  const MHD_Result ret = MHD_queue_response(c, static_cast<unsigned>(reply.status), r);
  MHD_destroy_response(r);
  return ret == MHD_YES;
}

void Frontend::Completed(MHD_Connection*, Exchange* ex, bool ok) {
  if (!ex) return;
  if (ex->conn) ex->conn->deadlineMs = NowMs() + cfg_.requestTimeoutSec * 1000LL;  // the next request on it
  if (access_.enabled()) {
    // Never the query: its tokens carry the password, merely scrambled.
    // Every field is escaped, so none can pass for another.
    const std::string client = !ex->client.empty() ? ex->client : ex->conn ? ex->conn->address : "?";
    std::string line = LogField(client, 64) + " \"" +
                       LogField(ex->method, 16) + " " + LogField(ex->path, 200) + "\" " +
                       (ok && ex->status ? std::to_string(ex->status) : "-") + " " + std::to_string(ex->bytes) + " " +
                       std::to_string(NowMs() - ex->startMs) + "ms";
    if (!ex->account.empty()) line += " \"" + LogField(ex->account, 32) + "\"";
    access_.Write(std::move(line));
  }
  delete ex;
}

}  // namespace server
