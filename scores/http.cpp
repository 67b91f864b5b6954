// Thttp: request layout with bare line feeds (the final CR LF comes from
// WriteLine), reply read line by line until the server closes.
#include "scores/http.h"

#include "media/base/mstring.h"
#include "media/platform/clock.h"

namespace scores {

using media::Str;

int MaxReplyMs = 15000;

int Thttp::Open(const Str& hostName, int autoCloseFlag, int port) {
  sock = media::TSocket::CreateTCP();
  if (sock->Connect(media::HostIp(hostName), port) != 1) return 0;
  host = hostName;
  stream = media::TSocketStream::Create(sock, true);
  autoClose = autoCloseFlag;
  return 1;
}

Str Thttp::Exchange(const Str& request) {
  if (!stream) return Str();  // never connected: nothing sent, nothing read
  Str reply;
  if (stream->WriteLine(request)) {
    // The stream ends when the server closes, fails, or stays silent past the
    // read time-out; what arrived until then is the reply.
    // Real time, on any machine: the server runs in real time.
    const int deadline = media::RealMillisecs() + MaxReplyMs;
    auto before_deadline = [&] { return media::RealMillisecs() - deadline < 0; };
    while (!stream->Eof() && reply.size() < MaxReplyBytes && before_deadline()) {
      // One line as the stream's ReadLine reads it (up to a line feed or a
      // zero byte, carriage returns dropped), but never past the cap.
      for (;;) {
        const int c = stream->ReadByte();
        if (c < 0 || c == '\n' || c == 0) break;
        if (c != '\r') reply.push_back(static_cast<char>(c));
        if (reply.size() >= MaxReplyBytes || !before_deadline()) break;
      }
      reply += '\n';
    }
  }
  if (autoClose == 1) Close();
  if (!reply.empty()) reply.pop_back();
  return reply;
}

Str Thttp::Get(const Str& url) {
  return Exchange("GET /" + url + " HTTP/1.0\nHost: " + host + "\nUser-Agent: " + agent + "\n\n");
}

Str Thttp::Post(const Str& url, const std::vector<Str>& keys, const std::vector<Str>& values) {
  Str body;
  for (size_t i = 0; i < keys.size() && i < values.size(); ++i)
    body += UrlEncode(keys[i]) + "=" + UrlEncode(values[i]) + "&";
  if (!body.empty()) body.pop_back();
  return Exchange("POST /" + url + " HTTP/1.0\nHost: " + host + "\nUser-Agent: " + agent +
                  "\nContent-Length: " + std::to_string(body.size()) +
                  "\nContent-Type: application/x-www-form-urlencoded\n\n" + body);
}

void Thttp::Close() {
  if (stream) stream->Close();
  if (sock) sock->Close();
}

Str Thttp::UrlEncode(const Str& text) {
  Str out;
  for (const char c : text) {
    const bool keep = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                      c == '+' || c == '-' || c == '.' || c == '_';
    if (keep) out.push_back(c);
    else out += "%" + media::Right(media::Hex(static_cast<unsigned char>(c)), 2);
  }
  return out;
}

Str Thttp::UrlDecode(const Str& text) {
  static const Str digits = "0123456789ABCDEF";
  Str out;
  const int n = media::Len(text);
  for (int i = 1; i <= n; ++i) {
    const Str c = media::Mid(text, i, 1);
    if (c != "%") {
      out += c;
      continue;
    }
    // Positions are 1-based and 0 when absent, hence the -17: "%20" -> 3*16+1-17.
    const int p = media::Mid(text, i + 1, 1).empty() ? 0 : media::Instr(digits, media::Mid(text, i + 1, 1));
    const int q = media::Mid(text, i + 2, 1).empty() ? 0 : media::Instr(digits, media::Mid(text, i + 2, 1));
    out += media::Chr(p * 16 + q - 17);
    i += 2;
  }
  return out;
}

}  // namespace scores
