// Thttp: a minimal blocking HTTP/1.0 client over one TCP connection. It sends
// one request in a fixed layout and returns the reply unparsed (status line,
// headers, an empty line, the body, all joined by "\n").
#pragma once
#include <string>
#include <vector>

#include "media/platform/socket.h"

namespace scores {

// A reply never grows beyond this many bytes; the rest is not read.
constexpr size_t MaxReplyBytes = 1 << 20;
// Nor does reading it take longer than this (plus one socket read time-out),
// however slowly a server trickles it. Tests shorten it.
extern int MaxReplyMs;

class Thttp {
 public:
  media::SocketPtr sock;                       // null before Open
  std::shared_ptr<media::TSocketStream> stream;  // null until connected
  std::string host;                            // sent in the "Host: " header
  std::string agent = "TarnThttp/1.0";         // sent in the "User-Agent: " header
  int autoClose = 0;                           // 1: Get and Post close after the reply

  // 1 when connected to host (its first IPv4 address) on port, else 0.
  int Open(const std::string& hostName, int autoCloseFlag, int port = 80);
  // url is appended after a "/" unchanged, so "/x" is requested as "//x".
  std::string Get(const std::string& url);
  // Form-encoded POST of keys[i]=values[i], joined by "&".
  std::string Post(const std::string& url, const std::vector<std::string>& keys,
                   const std::vector<std::string>& values);
  void Close();

  // Letters, digits and "+-._" are kept; everything else becomes %XX.
  static std::string UrlEncode(const std::string& text);
  // %XX with upper-case digits only; "+" stays "+".
  static std::string UrlDecode(const std::string& text);

 private:
  std::string Exchange(const std::string& request);
};

}  // namespace scores
