// TCP client sockets: IPv4 host-name look-up, connect with a time-out, and a
// line stream over a connected socket that shares the file streams' interface.
#pragma once
#include <cstdint>
#include <memory>

#include "media/platform/files.h"

namespace media {

// Time-outs of every socket operation, in milliseconds. A dead host or a
// silent server costs at most these, never a frozen program.
struct SocketTimeouts {
  int connectMs = 4000;  // waiting for the name look-up, and for the connection
  int readMs = 4000;     // waiting for the next bytes of a reply
  int writeMs = 4000;    // waiting for room to send
};
extern SocketTimeouts SocketLimits;  // tests shorten these

// The host's first IPv4 address in host byte order (127.0.0.1 is 0x7F000001),
// or 0 when the name does not resolve within SocketLimits.connectMs.
uint32_t HostIp(const Str& name);

class TSocket {
 public:
  static std::shared_ptr<TSocket> CreateTCP();
  ~TSocket();
  TSocket(const TSocket&) = delete;
  TSocket& operator=(const TSocket&) = delete;

  // 1 when connected to ip:port (ip in host byte order) within the time-out.
  int Connect(uint32_t ip, int port);
  void Close();
  int Handle() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }

 private:
  explicit TSocket(int fd) : fd_(fd) {}
  int fd_;
};

using SocketPtr = std::shared_ptr<TSocket>;

// A buffered byte stream over a connected socket. The end of the stream is the
// peer closing the connection, an error, or no byte for SocketLimits.readMs.
class TSocketStream : public TStream {
 public:
  // With autoClose, closing the stream closes the socket.
  static std::shared_ptr<TSocketStream> Create(SocketPtr socket, bool autoClose);
  ~TSocketStream() override;

  bool Eof() override;
  void Close() override;
  int ReadByte() override;
  bool WriteBytes(const char* data, size_t n) override;

 private:
  TSocketStream(SocketPtr socket, bool autoClose) : sock_(std::move(socket)), autoClose_(autoClose) {}
  bool Fill();  // false at the end of the stream

  SocketPtr sock_;
  bool autoClose_;
  bool ended_ = false;
  char buf_[4096];
  size_t pos_ = 0, len_ = 0;
};

}  // namespace media
