// TCP client sockets over POSIX: getaddrinfo for IPv4 look-up (bounded in
// time), non-blocking connect and poll() for the time-outs, send() without
// SIGPIPE.
#include "media/platform/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "media/platform/clock.h"
#include "media/platform/platform.h"

namespace media {

SocketTimeouts SocketLimits;

namespace {

// Waits for fd to become ready for events; false on time-out or error.
bool WaitFor(int fd, short events, int timeoutMs) {
  pollfd p{fd, events, 0};
  for (;;) {
    const int r = poll(&p, 1, timeoutMs);
    if (r > 0) return true;
    if (r == 0) return false;
    // A signal to end the program gives up the wait: the close runs next.
    if (errno != EINTR || EndSignalled()) return false;
  }
}

}  // namespace

namespace {

// First IPv4 address of a name, blocking for as long as the resolver takes.
uint32_t Resolve(const Str& name) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  if (getaddrinfo(name.c_str(), nullptr, &hints, &res) != 0 || !res) return 0;
  uint32_t ip = 0;
  for (addrinfo* a = res; a; a = a->ai_next) {
    if (a->ai_family == AF_INET) {
      ip = ntohl(reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr.s_addr);
      break;
    }
  }
  freeaddrinfo(res);
  return ip;
}

}  // namespace

uint32_t HostIp(const Str& name) {
  if (name.empty()) return 0;
  in_addr numeric{};
  if (inet_pton(AF_INET, name.c_str(), &numeric) == 1) return ntohl(numeric.s_addr);
  // A resolver that gets no answer can block for many seconds: look up on a
  // helper thread and give up after the connect time-out. The thread keeps
  // the shared state alive and ends on its own when the resolver returns.
  struct Lookup {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    uint32_t ip = 0;
  };
  auto lookup = std::make_shared<Lookup>();
  std::thread([lookup, name] {
    const uint32_t ip = Resolve(name);
    std::lock_guard<std::mutex> lock(lookup->m);
    lookup->ip = ip;
    lookup->done = true;
    lookup->cv.notify_all();
  }).detach();
  // Waited in short slices, so that a signal to end the program is not held
  // up by a resolver that does not answer.
  std::unique_lock<std::mutex> lock(lookup->m);
  const int until = RealMillisecs() + SocketLimits.connectMs;
  while (!lookup->done && !EndSignalled() && RealMillisecs() - until < 0)
    lookup->cv.wait_for(lock, std::chrono::milliseconds(20), [&] { return lookup->done; });
  return lookup->done ? lookup->ip : 0;
}

// ---- TSocket --------------------------------------------------------------------

std::shared_ptr<TSocket> TSocket::CreateTCP() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  return std::shared_ptr<TSocket>(new TSocket(fd));
}

TSocket::~TSocket() { Close(); }

int TSocket::Connect(uint32_t ip, int port) {
  if (fd_ < 0 || ip == 0 || port <= 0 || port > 65535) return 0;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(ip);

  // Non-blocking while connecting so that the wait is ours to bound.
  const int flags = fcntl(fd_, F_GETFL, 0);
  fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
  int r = connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  if (r != 0 && errno == EINPROGRESS) {
    if (!WaitFor(fd_, POLLOUT, SocketLimits.connectMs)) return 0;
    int err = 0;
    socklen_t len = sizeof err;
    if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) return 0;
    r = 0;
  }
  // Stays non-blocking: the stream waits with poll() and its own time-outs.
  return r == 0 ? 1 : 0;
}

void TSocket::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// ---- TSocketStream -------------------------------------------------------------

std::shared_ptr<TSocketStream> TSocketStream::Create(SocketPtr socket, bool autoClose) {
  if (!socket) return nullptr;
  return std::shared_ptr<TSocketStream>(new TSocketStream(std::move(socket), autoClose));
}

TSocketStream::~TSocketStream() { Close(); }

bool TSocketStream::Fill() {
  if (pos_ < len_) return true;
  if (ended_ || !sock_ || !sock_->IsOpen()) return false;
  const int fd = sock_->Handle();
  for (;;) {
    const ssize_t r = recv(fd, buf_, sizeof buf_, 0);
    if (r > 0) {
      pos_ = 0;
      len_ = static_cast<size_t>(r);
      return true;
    }
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && WaitFor(fd, POLLIN, SocketLimits.readMs))
      continue;
    // Closed by the peer, an error, or silent for too long: the stream ends.
    ended_ = true;
    Close();
    return false;
  }
}

bool TSocketStream::Eof() { return !Fill(); }

int TSocketStream::ReadByte() {
  if (!Fill()) return -1;
  return static_cast<unsigned char>(buf_[pos_++]);
}

bool TSocketStream::WriteBytes(const char* data, size_t n) {
  if (!sock_ || !sock_->IsOpen()) return false;
  const int fd = sock_->Handle();
  while (n > 0) {
    const ssize_t r = send(fd, data, n, MSG_NOSIGNAL);
    if (r > 0) {
      data += r;
      n -= static_cast<size_t>(r);
      continue;
    }
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && WaitFor(fd, POLLOUT, SocketLimits.writeMs))
      continue;
    return false;
  }
  return true;
}

void TSocketStream::Close() {
  ended_ = true;
  if (autoClose_ && sock_) sock_->Close();
}

}  // namespace media
