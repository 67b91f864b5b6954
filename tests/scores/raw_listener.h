// A raw TCP listener on 127.0.0.1 for client tests: it records the bytes of
// each request exactly as they arrive and answers with a scripted reply.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testnet {

class RawListener {
 public:
  enum class Mode { Reply, CloseAtOnce, NeverAnswer, Trickle };

  explicit RawListener(std::string reply, Mode mode = Mode::Reply) : reply_(std::move(reply)), mode_(mode) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(fd_, 8);
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Run(); });
  }
  ~RawListener() {
    stop_ = true;
    thread_.join();
    close(fd_);
  }

  int port() const { return port_; }
  int accepted() const { return accepted_; }
  std::string request() {
    std::lock_guard<std::mutex> lock(m_);
    return request_;
  }

 private:
  // Bounded by the stop flag: every wait is a short poll.
  void Run() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      const int c = accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      ++accepted_;
      Serve(c);
      close(c);
    }
  }

  void Serve(int c) {
    if (mode_ == Mode::CloseAtOnce) return;
    // Read until the CR LF that follows the request's empty line (and body).
    std::string got;
    char buf[1024];
    auto complete = [&] {
      return got.find("\n\n") != std::string::npos && got.size() >= 2 && got.compare(got.size() - 2, 2, "\r\n") == 0;
    };
    while (!stop_ && !complete()) {
      pollfd p{c, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      const ssize_t r = recv(c, buf, sizeof buf, 0);
      if (r <= 0) break;
      got.append(buf, static_cast<size_t>(r));
      std::lock_guard<std::mutex> lock(m_);
      request_ = got;
    }
    if (mode_ == Mode::NeverAnswer) {
      while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      return;
    }
    if (mode_ == Mode::Trickle) {
      // One byte of the reply, over and over, every 20 ms until stopped.
      while (!stop_ && !reply_.empty() && send(c, reply_.data(), 1, MSG_NOSIGNAL) == 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      return;
    }
    send(c, reply_.data(), reply_.size(), MSG_NOSIGNAL);
  }

  std::string reply_;
  Mode mode_;
  int fd_ = -1, port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> accepted_{0};
  std::mutex m_;
  std::string request_;
  std::thread thread_;
};

}  // namespace testnet
