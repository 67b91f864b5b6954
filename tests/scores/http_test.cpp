// Thttp against a raw loopback listener: the exact request bytes, the joining
// of the reply, damaged and missing replies, and the time-outs.
#include <gtest/gtest.h>

#include <chrono>

#include "raw_listener.h"
#include "media/platform/clock.h"
#include "scores/http.h"
#include "support/harness.h"

using scores::Thttp;
using testnet::RawListener;

namespace {

// Shortens the socket time-outs for one test and restores them.
struct ShortTimeouts {
  media::SocketTimeouts saved = media::SocketLimits;
  explicit ShortTimeouts(int ms) { media::SocketLimits = {ms, ms, ms}; }
  ~ShortTimeouts() { media::SocketLimits = saved; }
};

std::string GetFrom(RawListener& l, const std::string& url) {
  Thttp http;
  EXPECT_EQ(http.Open("127.0.0.1", 1, l.port()), 1);
  return http.Get(url);
}

}  // namespace

TEST(Http, GetSendsExactBytes) {
  RawListener l("HTTP/1.0 200 OK\r\n\r\nok\r\n");
  GetFrom(l, "/a?b=1");
  EXPECT_EQ(l.request(), "GET //a?b=1 HTTP/1.0\nHost: 127.0.0.1\nUser-Agent: TarnThttp/1.0\n\n\r\n");
}

TEST(Http, HostHeaderCarriesTheNameGivenToOpen) {
  RawListener l("HTTP/1.0 200 OK\r\n\r\n");
  Thttp http;
  ASSERT_EQ(http.Open("localhost", 0, l.port()), 1);
  http.Get("/x");
  http.Close();
  EXPECT_EQ(l.request(), "GET //x HTTP/1.0\nHost: localhost\nUser-Agent: TarnThttp/1.0\n\n\r\n");
}

TEST(Http, PostSendsFormBody) {
  RawListener l("HTTP/1.0 200 OK\r\n\r\n");
  Thttp http;
  ASSERT_EQ(http.Open("127.0.0.1", 1, l.port()), 1);
  http.Post("/p", {"a b", "c"}, {"1/2", "x+y"});
  EXPECT_EQ(l.request(),
            "POST //p HTTP/1.0\nHost: 127.0.0.1\nUser-Agent: TarnThttp/1.0\nContent-Length: 17\n"
            "Content-Type: application/x-www-form-urlencoded\n\na%20b=1%2F2&c=x+y\r\n");
}

TEST(Http, RepliesAreJoinedByLineFeeds) {
  struct Case {
    const char* name;
    std::string reply, expected;
  } cases[] = {
      {"example", "HTTP/1.0 200 OK\r\nX: y\r\n\r\nbody\r\n", "HTTP/1.0 200 OK\nX: y\n\nbody"},
      {"no blank line", "HTTP/1.0 200 OK\r\nX: y\r\n", "HTTP/1.0 200 OK\nX: y"},
      {"no final line end", "HTTP/1.0 200 OK\n\nab", "HTTP/1.0 200 OK\n\nab"},
      // A zero byte ends a line like a line feed; carriage returns vanish.
      {"binary junk", std::string("\x01\xff\r\x00z\xa4\n", 7), "\x01\xff\nz\xa4"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    RawListener l(c.reply);
    EXPECT_EQ(GetFrom(l, "/t"), c.expected) << c.name;
  }
}

TEST(Http, ServerClosingEarlyGivesEmptyReply) {
  RawListener l("", RawListener::Mode::CloseAtOnce);
  EXPECT_EQ(GetFrom(l, "/t"), "");
}

TEST(Http, SilentServerEndsWithinTheReadTimeout) {
  ShortTimeouts t(300);
  RawListener l("", RawListener::Mode::NeverAnswer);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(GetFrom(l, "/t"), "");
  // Not a speed test: only that the wait ended instead of blocking for good.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

// The deadline is real time on any machine: with no machine started, then
// on the headless machine, whose virtual clock stands still meanwhile.
TEST(Http, TricklingServerEndsWithinTheReplyDeadline) {
  for (const bool headless : {false, true}) {
    SCOPED_TRACE(headless ? "headless machine" : "no machine started");
    if (headless) harness::StartHeadless();
    const int saved = scores::MaxReplyMs;
    scores::MaxReplyMs = 300;
    RawListener l("x", RawListener::Mode::Trickle);
    const auto start = std::chrono::steady_clock::now();
    const int virtual_start = media::Millisecs();
    const std::string reply = GetFrom(l, "/t");
    scores::MaxReplyMs = saved;
    EXPECT_FALSE(reply.empty());  // what arrived until then
    EXPECT_EQ(reply.find_first_not_of('x'), std::string::npos);
    if (headless) {
      EXPECT_EQ(media::Millisecs(), virtual_start);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  }
}

TEST(Http, OpenFailsWithoutAServer) {
  int port;
  {
    RawListener l("");
    port = l.port();
  }  // closed again: nobody listens there now
  Thttp http;
  EXPECT_EQ(http.Open("127.0.0.1", 0, port), 0);
  EXPECT_EQ(http.Get("/t"), "");  // nothing sent, nothing read
  http.Close();
  EXPECT_EQ(http.Open("no-such-host.invalid", 0, 80), 0);
}

TEST(Http, UrlEncodeAndDecode) {
  struct Case {
    std::string plain, encoded;
  } cases[] = {
      {" ", "%20"}, {"/", "%2F"}, {"+", "+"}, {"aZ09-._", "aZ09-._"}, {"\xa4", "%A4"}, {"a&b=c", "a%26b%3Dc"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Thttp::UrlEncode(c.plain), c.encoded);
    EXPECT_EQ(Thttp::UrlDecode(c.encoded), c.plain);
  }
  // Lower-case digits are unknown (0): "%2f" gives code 3 * 16 + 0 - 17, not "/".
  EXPECT_EQ(Thttp::UrlDecode("%2f"), "\x1f");
  EXPECT_EQ(Thttp::UrlDecode("a+b"), "a+b");
}

TEST(Socket, HostIp) {
  struct Case {
    const char* name;
    uint32_t ip;
  } cases[] = {{"127.0.0.1", 0x7F000001u}, {"localhost", 0x7F000001u}, {"10.1.2.3", 0x0A010203u},
               {"", 0u}, {"no-such-host.invalid", 0u}};
  for (const Case& c : cases) EXPECT_EQ(media::HostIp(c.name), c.ip) << c.name;
}
