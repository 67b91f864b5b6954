// Online operations against a raw loopback listener: request paths, the
// credential checks made before connecting, body extraction and the tokens.
#include <gtest/gtest.h>

#include <functional>

#include "media/base/mstring.h"
#include "raw_listener.h"
#include "scores/http.h"
#include "scores/online.h"
#include "scores/scramble.h"

using testnet::RawListener;

namespace {

// Tests here reach the client only through the globals ServerHost and ServerPort, so the fixture
// saves both and restores them in TearDown. TearDown also clears the credentials, so a name or
// password set by one test never carries into the next.
class Online : public ::testing::Test {
 protected:
  void SetUp() override {
    savedHost = scores::ServerHost;
    savedPort = scores::ServerPort;
    // Only the host is fixed here; each test points ServerPort at the port of the listener it has
    // just opened.
    scores::ServerHost = "127.0.0.1";
  }
  void TearDown() override {
    scores::ServerHost = savedHost;
    scores::ServerPort = savedPort;
    scores::OnlineName.clear();
    scores::OnlinePassword.clear();
  }
  // Keeps the text before the first LF of the recorded request. RequestPaths compares it with
  // lines that carry no CR, so the request line is expected to end in a bare LF.
  std::string RequestLine(RawListener& l) {
    const std::string r = l.request();
    return r.substr(0, r.find('\n'));
  }
  std::string savedHost;
  int savedPort = 0;
};

// The client is expected to return this body with its CR LF pairs turned into LF and no final line
// end, as "Welcome!|Hello\nthere" below shows.
const char* kReply = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nWelcome!|Hello\r\nthere\r\n";

}  // namespace

TEST_F(Online, RequestPaths) {
  scores::OnlineName = "Alice";
  scores::OnlinePassword = "secret";
  struct Case {
    std::function<std::string()> call;
    std::string line;
  } cases[] = {
      {[] { return scores::Login("ABC"); }, "GET //vurezar/login.php?week=269&input=ABC HTTP/1.0"},
      {[] { return scores::SubmitScore("DEF"); }, "GET //vurezar/scores.php?Week=269&Input=DEF HTTP/1.0"},
      {[] { return scores::FetchTables(scores::TableNumber(2, 0, 1)); }, "GET //vurezar/tables/269/1002.txt HTTP/1.0"},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh listener, because a listener keeps only the latest request it read.
    RawListener l(kReply);
    scores::ServerPort = l.port();
    EXPECT_EQ(c.call(), "Welcome!|Hello\nthere");
    EXPECT_EQ(RequestLine(l), c.line);
  }
}

// Every case has a name or a password of three characters or fewer, including the empty pair.
TEST_F(Online, ShortCredentialsNeverConnect) {
  struct Case {
    const char *name, *password;
  } cases[] = {{"abc", "secret"}, {"Alice", "abc"}, {"a:b", "secret"}, {"", ""}};
  for (const Case& c : cases) {
    RawListener l(kReply);
    scores::ServerPort = l.port();
    scores::OnlineName = c.name;
    scores::OnlinePassword = c.password;
    EXPECT_EQ(scores::Login("X"), "WRONG PASSWORD") << c.name;
    EXPECT_EQ(scores::SubmitScore("X"), "WRONG PASSWORD") << c.name;
    // accepted counts the connections the listener thread took, so zero shows the credentials were
    // refused before any connect.
    EXPECT_EQ(l.accepted(), 0) << c.name;
  }
  // A table fetch needs no credentials.
  RawListener l(kReply);
  // The fetch runs with the empty name and password left by the last case.
  scores::ServerPort = l.port();
  scores::FetchTables(0);
  EXPECT_EQ(l.accepted(), 1);
}

TEST_F(Online, SanitisesEveryListedCharacter) {
  scores::OnlineName = "a:b*\"'-+&?{}[]~#\\/;z";
  scores::OnlinePassword = "p|w x\xa4";
  scores::SanitiseCredentials();
  // The colon and the sixteen listed characters after "b" each become one "_", so the length stays
  // twenty.
  EXPECT_EQ(scores::OnlineName, "a_b" + std::string(16, '_') + "z");
  EXPECT_EQ(scores::OnlinePassword, "p|w x\xa4");  // other characters stay
}

TEST_F(Online, UnreachableServerGivesEmptyBody) {
  {
    // The listener is destroyed at the end of this block, so nothing is listening on its port when
    // Login and FetchTables run.
    RawListener l("");
    scores::ServerPort = l.port();
  }
  scores::OnlineName = "Alice";
  scores::OnlinePassword = "secret";
  EXPECT_EQ(scores::Login("X"), "");
  EXPECT_EQ(scores::FetchTables(1), "");
}

TEST(OnlineBody, ExtractBody) {
  struct Case {
    std::string reply, body;
  } cases[] = {
      {"HTTP/1.0 200 OK\nX: y\n\nbody", "body"},
      {"HTTP/1.0 200 OK\n\nline1\nline2", "line1\nline2"},
      {"HTTP/1.0 200 OK\n\nfirst\n\nsecond", "first"},               // stops at an empty line
      {"HTTP/1.0 200 OK\n\na\n\nb\n\nc", "ac"},                       // and takes up again after the next
      {"HTTP/1.0 200 OK\nX: y", ""},                                  // no empty line: no body
      {"", ""},
      {"\n\n", ""},
      {std::string("H\n\n\x00\xff\n\x01", 7), std::string("\x00\xff\n\x01", 4)},
  };
  // The kept parts of the body are joined with nothing between them, as "ac" shows.
  for (const Case& c : cases) EXPECT_EQ(scores::ExtractBody(c.reply), c.body);
}

TEST_F(Online, TokensCarryTheCredentialsAndRecord) {
  scores::OnlineName = "a:bcd";
  scores::OnlinePassword = "pass word";
  // With an empty key, LoginInput unscrambles into the sanitised name, a "|", and an inner part
  // scrambled with GameCode that holds the name and password.
  const std::string login = scores::Unscramble(scores::LoginInput(), "");
  // Building the token sanitises OnlineName in place, turning the colon into "_".
  EXPECT_EQ(scores::OnlineName, "a_bcd");  // sanitised before use
  ASSERT_EQ(media::Left(login, 6), "a_bcd|");
  EXPECT_EQ(scores::Unscramble(login.substr(6), scores::GameCode), "a_bcd|pass word");

  scores::Scores r;
  r.Score = 123456789012LL;
  r.Name = "Zed";
  r.Badges = 5;
  r.Timestamp = 20261212153000LL;
  r.Level = 1;
  r.GameMode = 2;
  r.GameFlags = 0;
  r.Quit = 1;
  for (int i = 1; i <= 30; ++i) r.Best[static_cast<size_t>(i)] = i * 10;
  // The record text holds the eight head fields, then an opaque token, then the thirty Best
  // values, all joined by "|".
  const std::string record = scores::UploadRecordText(r);
  EXPECT_EQ(record,
            "123456789012|Zed|5|20261212153000|1|2|0|1|=)^_\xA4!K31pR8$|10|20|30|40|50|60|70|80|90|100|110|120|"
            "130|140|150|160|170|180|190|200|210|220|230|240|250|260|270|280|290|300");
  const std::string upload = scores::Unscramble(scores::UploadInput(r), "");
  // Unscrambled with an empty key, the upload holds the sanitised name, the credentials token and
  // the record text.
  EXPECT_EQ(upload, "a_bcd|" + scores::CredentialsToken() + "|" + record);
  EXPECT_EQ(scores::CredentialsToken().find_first_not_of("0123456789ABCDEF"), std::string::npos);
}

TEST_F(Online, LargeAndDamagedTableReplies) {
  std::string tenThousand = "HTTP/1.0 200 OK\r\n\r\n";
  // Each line "1|Name|0|0|0|0|0|0" is 18 characters long. With LF in place of CR LF and no final
  // line end, the body is 10000 * 19 - 1 bytes.
  for (int i = 0; i < 10000; ++i) tenThousand += "1|Name|0|0|0|0|0|0\r\n";
  // Three mebibytes on one line exceed MaxReplyBytes, so this body is only checked to be non-empty
  // and no longer than that limit.
  const std::string huge = "HTTP/1.0 200 OK\r\n\r\n" + std::string(3 << 20, 'x') + "\r\n";
  struct Case {
    const char* what;
    std::string reply;
    size_t minBody, maxBody;
  } cases[] = {
      {"10,000 lines", tenThousand, 10000 * 19 - 1, 10000 * 19 - 1},
      {"bigger than a reply may be", huge, 1, scores::MaxReplyBytes},
      {"no empty line", "HTTP/1.0 200 OK\r\nX: y\r\n1|a|0|0|0|0|0|0\r\n", 0, 0},
      {"junk", std::string("\x00\xff\n\n\x80\x81", 6), 2, 2},
  };
  // In the junk case the two bytes before the empty line count as headers, which leaves the two
  // bytes after it as the body.
  for (const Case& c : cases) {
    RawListener l(c.reply);
    scores::ServerPort = l.port();
    const std::string body = scores::FetchTables(1);
    EXPECT_GE(body.size(), c.minBody) << c.what;
    EXPECT_LE(body.size(), c.maxBody) << c.what;
  }
}
