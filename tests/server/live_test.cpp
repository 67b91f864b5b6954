// The game's online client against the real score server program, started on
// a free loopback port; then hostile connections the server must outlive.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "media/mstring.h"
#include "media/socket.h"
#include "scores/online.h"
#include "scores/scramble.h"

namespace {

// Runs thornwick_server on 127.0.0.1 with a port of the kernel's choosing.
class ServerProcess {
 public:
  ServerProcess() {
    const std::string dir = ::testing::TempDir();
    conf_ = dir + "live_server_" + std::to_string(getpid()) + ".conf";
    const std::string& conf = conf_;
    db_ = dir + "live_server_" + std::to_string(getpid()) + ".db";
    std::remove(db_.c_str());
    std::ofstream(conf) << "motd = Live server\nconnection_timeout = 2\nhash_ops = 1\nhash_memory_kib = 8192\n";
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      close(out[0]);
      execl(THORNWICK_SERVER_BIN, THORNWICK_SERVER_BIN, "--port", "0", "--bind", "127.0.0.1", "--config",
            conf.c_str(), "--db", db_.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    // First line: "thornwick_server listening on 127.0.0.1:PORT".
    std::string line;
    char c;
    pollfd p{out[0], POLLIN, 0};
    while (line.find('\n') == std::string::npos && poll(&p, 1, 10000) > 0 && read(out[0], &c, 1) == 1) line += c;
    close(out[0]);
    const size_t colon = line.rfind(':');
    if (colon != std::string::npos) port_ = std::atoi(line.c_str() + colon + 1);
  }
  ~ServerProcess() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (waitpid(pid_, &status, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
    for (const char* ext : {"", "-wal", "-shm"}) std::remove((db_ + ext).c_str());
    std::remove(conf_.c_str());
  }
  int port() const { return port_; }
  bool Running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  std::string db_, conf_;
};

// A raw connection for requests the game would never send.
class RawClient {
 public:
  explicit RawClient(int port) {
    sock_ = media::TSocket::CreateTCP();
    connected_ = sock_->Connect(media::HostIp("127.0.0.1"), port) == 1;
  }
  bool connected() const { return connected_; }
  bool Send(const std::string& bytes) {
    return send(sock_->Handle(), bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }
  // Everything until the server closes, or "" after the wait.
  std::string ReadAll(int waitMs) {
    std::string out;
    char buf[4096];
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (std::chrono::steady_clock::now() < end) {
      pollfd p{sock_->Handle(), POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      const ssize_t r = recv(sock_->Handle(), buf, sizeof buf, 0);
      if (r <= 0) {
        closed_ = true;
        break;
      }
      out.append(buf, static_cast<size_t>(r));
    }
    return out;
  }
  bool closedByServer() const { return closed_; }

 private:
  media::SocketPtr sock_;
  bool connected_ = false, closed_ = false;
};

class Live : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new ServerProcess(); }
  static void TearDownTestSuite() { delete server_; }
  void SetUp() override {
    ASSERT_GT(server_->port(), 0) << "server did not start";
    scores::ServerHost = "127.0.0.1";
    scores::ServerPort = server_->port();
  }
  void TearDown() override { EXPECT_TRUE(server_->Running()); }

  static std::string LoginAs(const std::string& name, const std::string& password) {
    scores::OnlineName = name;
    scores::OnlinePassword = password;
    return scores::Login(scores::LoginInput());
  }
  static ServerProcess* server_;
};
ServerProcess* Live::server_ = nullptr;

scores::Scores MakeRecord(int64_t score, const std::string& name) {
  scores::Scores r;
  r.Score = score;
  r.Name = name;
  r.Badges = 9;
  r.Timestamp = 20261212101010LL;
  r.Level = 0;
  r.GameMode = 1;
  r.GameFlags = 0;
  for (int i = 1; i <= 30; ++i) r.Best[static_cast<size_t>(i)] = 100 + i;
  return r;
}

}  // namespace

TEST_F(Live, RegisterLogInAgainAndWrongPassword) {
  EXPECT_EQ(LoginAs("Alice", "open sesame"), "Welcome!|Live server");
  EXPECT_EQ(LoginAs("Alice", "open sesame"), "Password Correct|Live server");
  const std::string wrong = LoginAs("Alice", "open sesamE");
  EXPECT_NE(wrong.substr(0, 16), "Password Correct");
  EXPECT_NE(wrong.substr(0, 8), "Welcome!");
  EXPECT_FALSE(wrong.empty());
  EXPECT_EQ(LoginAs("Ali", "open sesame"), "WRONG PASSWORD");  // never sent
}

TEST_F(Live, SanitisedNamesAreWhatTheServerSees) {
  EXPECT_EQ(LoginAs("a:bcd", "pa/ss"), "Welcome!|Live server");
  EXPECT_EQ(scores::OnlineName, "a_bcd");
  EXPECT_EQ(LoginAs("a_bcd", "pa_ss"), "Password Correct|Live server");
  // Names made only of sanitised characters still work as their sanitised form.
  EXPECT_EQ(LoginAs("*?[]", "{}~#"), "Welcome!|Live server");
  EXPECT_EQ(LoginAs("____", "____"), "Password Correct|Live server");
}

TEST_F(Live, UploadThenFetchTheTable) {
  ASSERT_FALSE(LoginAs("Uploader", "secret").empty());
  const scores::Scores r = MakeRecord(4242, "Zed");
  const int table = scores::TableNumber(r.GameMode, r.Level, r.GameFlags);
  EXPECT_NE(media::Upper(scores::FetchTables(table)).find("<HEAD>"), std::string::npos);

  EXPECT_EQ(scores::SubmitScore(scores::UploadInput(r)), "Score stored in table 1");
  const std::string body = scores::FetchTables(table);
  EXPECT_EQ(body,
            "4242|Zed|9|20261212101010|0|1|0|0\n"
            "101|102|103|104|105|106|107|108|109|110|111|112|113|114|115|116|117|118|119|120|121|122|123|124|"
            "125|126|127|128|129|130");
  // A table that has no record yet is an HTML page.
  EXPECT_NE(media::Upper(scores::FetchTables(7777)).find("<HEAD>"), std::string::npos);
}

TEST_F(Live, WrongPasswordUploadIsRefused) {
  ASSERT_EQ(LoginAs("Mallory", "secret").substr(0, 8), "Welcome!");
  scores::OnlinePassword = "guess";
  const std::string reply = scores::SubmitScore(scores::UploadInput(MakeRecord(999999, "Mallory")));
  EXPECT_EQ(reply.rfind("Upload refused: ", 0), 0u) << reply;
  EXPECT_EQ(scores::FetchTables(1).find("999999"), std::string::npos);
}

TEST_F(Live, HostileConnectionsLeaveTheServerServing) {
  {  // oversized request line
    RawClient c(server_->port());
    ASSERT_TRUE(c.connected());
    c.Send("GET //vurezar/tables/269/" + std::string(100000, '1') + ".txt HTTP/1.0\n\n\r\n");
    const std::string reply = c.ReadAll(5000);
    EXPECT_TRUE(reply.empty() || reply.find(" 200 ") == std::string::npos) << reply.substr(0, 40);
  }
  {  // binary junk
    RawClient c(server_->port());
    std::string junk;
    for (int i = 0; i < 3000; ++i) junk.push_back(static_cast<char>((i * 131) & 0xFF));
    c.Send(junk);
    c.ReadAll(3000);
  }
  {  // a slow client that never finishes its request is dropped after the time-out
    RawClient slow(server_->port());
    ASSERT_TRUE(slow.connected());
    slow.Send("GET //vurezar/tab");
    // Meanwhile the game's requests are served.
    EXPECT_EQ(LoginAs("Patient", "secret"), "Welcome!|Live server");
    slow.ReadAll(8000);
    EXPECT_TRUE(slow.closedByServer());
  }
  EXPECT_EQ(LoginAs("Patient", "secret"), "Password Correct|Live server");
}
