// The game's online client against the real score server program, started on
// a free loopback port; then hostile connections the server must outlive.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>
#include <atomic>
#include <vector>

#include "media/base/mstring.h"
#include "scores/online.h"
#include "scores/scramble.h"
#include "support/server_process.h"

namespace {

using testserver::ServerProcess;

// A raw connection for requests the game would never send, from any
// loopback address (IPv4 127.0.0.0/8, or IPv6 ::1).
class RawClient {
 public:
  explicit RawClient(int port, const std::string& source = "127.0.0.1", const std::string& to = "127.0.0.1") {
    sockaddr_storage dst{}, src{};
    socklen_t len = 0;
    if (to.find(':') != std::string::npos) {
      auto* d = reinterpret_cast<sockaddr_in6*>(&dst);
      d->sin6_family = AF_INET6;
      d->sin6_port = htons(static_cast<uint16_t>(port));
      inet_pton(AF_INET6, to.c_str(), &d->sin6_addr);
      len = sizeof *d;
    } else {
      auto* d = reinterpret_cast<sockaddr_in*>(&dst);
      d->sin_family = AF_INET;
      d->sin_port = htons(static_cast<uint16_t>(port));
      inet_pton(AF_INET, to.c_str(), &d->sin_addr);
      auto* s = reinterpret_cast<sockaddr_in*>(&src);
      s->sin_family = AF_INET;
      inet_pton(AF_INET, source.c_str(), &s->sin_addr);
      len = sizeof *d;
    }
    fd_ = socket(dst.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return;
    if (dst.ss_family == AF_INET) bind(fd_, reinterpret_cast<sockaddr*>(&src), sizeof(sockaddr_in));
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&dst), len) == 0;
  }
  ~RawClient() {
    if (fd_ >= 0) close(fd_);
  }
  bool connected() const { return connected_; }
  bool Send(const std::string& bytes) {
    return send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }
  // Everything until the server closes, or what came within the wait.
  std::string ReadAll(int waitMs) {
    std::string out;
    char buf[4096];
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (std::chrono::steady_clock::now() < end) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      const ssize_t r = recv(fd_, buf, sizeof buf, 0);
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
  int fd_ = -1;
  bool connected_ = false, closed_ = false;
};

// One HTTP/1.0 request as the game sends it; the whole reply.
std::string Get(int port, const std::string& target, const std::string& source = "127.0.0.1",
                const std::string& to = "127.0.0.1") {
  RawClient c(port, source, to);
  if (!c.connected()) return "";
  c.Send("GET " + target + " HTTP/1.0\nHost: x\nUser-Agent: TarnThttp/1.0\n\n\r\n");
  return c.ReadAll(10000);
}

// Output and exit status of a shell command.
std::pair<int, std::string> Shell(const std::string& command) {
  std::string out;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return {-1, ""};
  char buf[512];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int status = pclose(p);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

std::string LoginTarget(const std::string& name, const std::string& password) {
  const std::string c = scores::Scramble(name + "|" + password, scores::GameCode);
  return "//vurezar/login.php?week=269&input=" + scores::Scramble(name + "|" + c, "");
}

class Live : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    scores::BuildDefaultKey();
    server_ = new ServerProcess();
  }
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

// 12 December 2026, 10:10:10 in the game's date stamp.
constexpr int64_t kStamp = ((((2026LL * 12 + 12) * 31 + 12) * 24 + 10) * 60 + 10) * 60 + 10;

scores::Scores MakeRecord(int64_t score, const std::string& name) {
  scores::Scores r;
  r.Score = score;
  r.Name = name;
  r.Badges = 9;
  r.Timestamp = kStamp;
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
            "4242|Zed|9|" + std::to_string(kStamp) + "|0|1|0|0\n"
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
  {  // a slow client that never finishes its request is dropped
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

TEST_F(Live, TricklingCannotStretchTheRequestDeadline) {
  // A byte every 200 ms keeps the idle time-out (3 s) from ever running out;
  // the whole-request deadline (1 s) cuts the connection all the same.
  RawClient slow(server_->port(), "127.0.0.7");
  ASSERT_TRUE(slow.connected());
  const std::string request = "GET //vurezar/tables/269/1.txt HTTP/1.0\nHost: x\nX-Slow: ";
  for (size_t i = 0; i < 40 && !slow.closedByServer(); ++i) {
    slow.Send(std::string(1, i < request.size() ? request[i] : 'z'));
    slow.ReadAll(200);
  }
  EXPECT_TRUE(slow.closedByServer());
  EXPECT_EQ(Get(server_->port(), "//vurezar/tables/269/7.txt").rfind("HTTP/1.0 404 ", 0), 0u);
}

TEST_F(Live, RequestBodiesAreRefusedUnread) {
  for (const char* head : {"GET //vurezar/tables/269/1.txt HTTP/1.1\nHost: x\nContent-Length: 50000000\n\n",
                           "GET //vurezar/tables/269/1.txt HTTP/1.1\nHost: x\nTransfer-Encoding: chunked\n\n",
                           "POST //vurezar/login.php HTTP/1.0\nContent-Length: 5\n\n"}) {
    RawClient c(server_->port());
    ASSERT_TRUE(c.connected());
    c.Send(head + std::string(4096, 'b'));
    const std::string reply = c.ReadAll(3000);
    EXPECT_EQ(reply.rfind("HTTP/1.", 0), 0u) << head;
    EXPECT_NE(reply.find(" 413 "), std::string::npos) << head << reply.substr(0, 40);
    EXPECT_TRUE(c.closedByServer()) << head;
  }
}

TEST_F(Live, ConnectionsPerAddressAreCapped) {
  // Six idle connections from one address are its share (this server's
  // cap); the seventh is closed unanswered, other addresses are served.
  std::vector<std::unique_ptr<RawClient>> idle;
  for (int i = 0; i < 6; ++i) idle.push_back(std::make_unique<RawClient>(server_->port(), "127.0.0.9"));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  RawClient seventh(server_->port(), "127.0.0.9");
  seventh.Send("GET //vurezar/tables/269/1.txt HTTP/1.0\n\n");
  EXPECT_EQ(seventh.ReadAll(1500), "");
  EXPECT_TRUE(seventh.closedByServer());
  EXPECT_EQ(Get(server_->port(), "//vurezar/tables/269/7.txt", "127.0.0.10").rfind("HTTP/1.0 404 ", 0), 0u);
  // The idle ones are cut at the deadline and the address is served again.
  for (auto& c : idle) c->ReadAll(3000);
  // The server lets go of a cut connection's slot on its next sweep; a slow
  // (sanitizer) build may need a moment more.
  std::string reply;
  for (int i = 0; i < 30 && reply.rfind("HTTP/1.0 404 ", 0) != 0; ++i) {
    if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    reply = Get(server_->port(), "//vurezar/tables/269/7.txt", "127.0.0.9");
  }
  EXPECT_EQ(reply.rfind("HTTP/1.0 404 ", 0), 0u) << reply;
}

TEST_F(Live, AdminChangesReachTheRunningServerAtOnce) {
  ASSERT_EQ(LoginAs("Removable", "secret").substr(0, 8), "Welcome!");
  scores::Scores r = MakeRecord(77, "Removable");
  r.GameMode = 2;
  ASSERT_EQ(scores::SubmitScore(scores::UploadInput(r)), "Score stored in table 2");
  ASSERT_EQ(scores::FetchTables(2).substr(0, 13), "77|Removable|");
  const auto [status, out] = Shell(std::string(THORNWICK_SERVER_BIN) + " admin --db " + server_->db() +
                                 " delete-record 2 Removable");
  ASSERT_EQ(status, 0) << out;
  // The server notices the change within a fraction of a second.
  std::string table = "77|Removable|";
  for (int i = 0; i < 50 && table.find("Removable") != std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    table = scores::FetchTables(2);
  }
  EXPECT_NE(media::Upper(table).find("<HEAD>"), std::string::npos) << table;
}

TEST_F(Live, DatabaseIsTheOwnersOnly) {
  ASSERT_FALSE(LoginAs("Owner", "secret").empty());
  for (const char* ext : {"", "-wal", "-shm"}) {
    struct stat st {};
    ASSERT_EQ(stat((server_->db() + ext).c_str(), &st), 0) << ext;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << ext;
  }
}

TEST(LiveServer, ListensOnIPv6AndIPv4) {
  scores::BuildDefaultKey();
  ServerProcess server(ServerProcess::kConfig, "::", "dual");
  ASSERT_GT(server.port(), 0);
  const std::string v6 = Get(server.port(), LoginTarget("Sixer", "secret"), "", "::1");
  if (v6.empty() && !RawClient(server.port(), "", "::1").connected()) GTEST_SKIP() << "no IPv6 loopback here";
  EXPECT_NE(v6.find("Welcome!|Live server"), std::string::npos) << v6;
  EXPECT_NE(Get(server.port(), LoginTarget("Sixer", "secret")).find("Password Correct|"), std::string::npos);
}

// A server whose password hashes take a while, one at a time.
const char* const kSlowHashes =
    "motd = Slow\nhash_ops = 3\nhash_memory_kib = 32768\nmax_concurrent_hashes = 1\n"
    "registrations_per_address_per_hour = 1000\nrequest_timeout = 2\n";

TEST(LiveServer, TableFetchesDoNotWaitForLogins) {
  scores::BuildDefaultKey();
  ServerProcess server(kSlowHashes, "127.0.0.1", "stall");
  ASSERT_GT(server.port(), 0);
  // Twelve registrations (from twelve addresses: one address has at most
  // two checks under way), a tenth of a second of hashing each, one at a
  // time (the case that stalled fetches for seconds when hashing ran on the
  // connection threads)...
  std::atomic<int> done{0};
  std::vector<std::thread> logins;
  for (int i = 0; i < 12; ++i)
    logins.emplace_back([&, i] {
      Get(server.port(), LoginTarget("Runner" + std::to_string(i), "secret"), "127.0.0." + std::to_string(20 + i));
      ++done;
    });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // ...and table fetches beside them are answered without waiting for any:
  // at most one login finishes while five fetches are made.
  const int before = done;
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(Get(server.port(), "//vurezar/tables/269/1.txt").rfind("HTTP/1.0 404 ", 0), 0u);
  const int after = done;
  for (std::thread& t : logins) t.join();
  EXPECT_LE(after - before, 1);
  EXPECT_LT(after, 12);
  EXPECT_EQ(done, 12);
}

TEST(LiveServer, StopsWithinTwoSecondsOfTermOrInt) {
  scores::BuildDefaultKey();
  for (const int sig : {SIGTERM, SIGINT}) {
    ServerProcess server(kSlowHashes, "127.0.0.1", "stop");
    ASSERT_GT(server.port(), 0);
    // Under way: hashes queued for seconds, a trickling connection, an idle one.
    std::vector<std::thread> logins;
    for (int i = 0; i < 12; ++i)
      logins.emplace_back([&, i] { Get(server.port(), LoginTarget("Stopper" + std::to_string(i), "secret")); });
    RawClient idle(server.port(), "127.0.0.30");
    RawClient trickle(server.port(), "127.0.0.31");
    trickle.Send("GET //vur");
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    server.Signal(sig);
    const int ms = server.WaitForExit(2500);
    EXPECT_GE(ms, 0) << "still running 2.5 s after signal " << sig;
    EXPECT_LE(ms, 2000) << "signal " << sig;
    for (std::thread& t : logins) t.join();
  }
}

TEST(LiveServer, BadConfigurationIsRefusedNamingTheKey) {
  const std::string conf = ::testing::TempDir() + "bad_server_" + std::to_string(getpid()) + ".conf";
  const std::string db = ::testing::TempDir() + "bad_server_" + std::to_string(getpid()) + ".db";
  const std::pair<const char*, const char*> cases[] = {
      {"max_connections = 0\n", "max_connections must be"},
      {"hash_memory_kib = 0\n", "hash_memory_kib must be"},
      {"threads = 0\n", "threads must be"},
      {"max_connections_per_address = 2000\n", "max_connections_per_address (2000) must not exceed max_connections"},
      {"bind = example.org\n", "bind needs a numeric"},
      {"bind = 192.0.2.1\n", "no interface of this host has that address (bind)"},
  };
  for (const auto& [text, message] : cases) {
    std::ofstream(conf) << text;
    const auto [status, out] = Shell(std::string(THORNWICK_SERVER_BIN) + " --port 0 --config " + conf + " --db " + db);
    EXPECT_NE(status, 0) << text;
    EXPECT_NE(out.find(message), std::string::npos) << text << " -> " << out;
  }
  const auto [status, out] = Shell(std::string(THORNWICK_SERVER_BIN) + " --port 99999");
  EXPECT_EQ(status, 2);
  EXPECT_NE(out.find("--port needs a number from 0 to 65535"), std::string::npos) << out;
  // The port of a running server is in use.
  ServerProcess running(ServerProcess::kConfig, "127.0.0.1", "inuse");
  std::ofstream(conf) << "bind = 127.0.0.1\n";
  const auto [inUse, inUseOut] = Shell(std::string(THORNWICK_SERVER_BIN) + " --port " +
                                     std::to_string(running.port()) + " --config " + conf + " --db " + db);
  EXPECT_EQ(inUse, 1);
  EXPECT_NE(inUseOut.find("in use"), std::string::npos) << inUseOut;
  for (const char* ext : {"", "-wal", "-shm"}) std::remove((db + ext).c_str());
  std::remove(conf.c_str());
}

TEST(LiveServer, ReportsItsVersionAndChecksItsConfiguration) {
  auto [status, out] = Shell(std::string(THORNWICK_SERVER_BIN) + " --version");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out.rfind("thornwick_server ", 0), 0u) << out;
  EXPECT_NE(out.find("week 269"), std::string::npos) << out;
  std::tie(status, out) =
      Shell(std::string(THORNWICK_SERVER_BIN) + " --check-config --config " THORNWICK_SOURCE_DIR "/server/thornwick_server.conf");
  EXPECT_EQ(status, 0) << out;
  // What would make the service fail at start (and restart in a loop) fails the check.
  for (const std::string& args : {std::string(" --config " THORNWICK_SOURCE_DIR "/server"),
                                  std::string(" --db /nonexistent-folder/scores.db")}) {
    std::tie(status, out) = Shell(std::string(THORNWICK_SERVER_BIN) + " --check-config" + args);
    EXPECT_EQ(status, 2) << args << ": " << out;
  }
}

TEST(LiveServer, SystemdUnitIsSoundAndStartsThisProgram) {
  if (Shell("command -v systemd-analyze").first != 0) GTEST_SKIP() << "systemd-analyze is not installed";
  // The unit as installed, pointed at this build and the example configuration.
  std::ifstream in(THORNWICK_SOURCE_DIR "/server/thornwick-server.service");
  std::string unit((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(unit.empty());
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"/usr/local/bin/thornwick_server", THORNWICK_SERVER_BIN},
                                 {"/etc/thornwick/thornwick_server.conf", THORNWICK_SOURCE_DIR "/server/thornwick_server.conf"}})
    for (size_t at; (at = unit.find(from)) != std::string::npos;) unit.replace(at, from.size(), to);
  const std::string dir = ::testing::TempDir() + "unit_" + std::to_string(getpid());
  mkdir(dir.c_str(), 0700);
  const std::string path = dir + "/thornwick-server.service";
  std::ofstream(path) << unit;
  // Any remark (an unknown or misspelt directive, a bad value) is a fault.
  const auto [status, out] = Shell("systemd-analyze verify " + path);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(out, "");
  // Its check step accepts the example configuration.
  const size_t pre = unit.find("ExecStartPre=");
  ASSERT_NE(pre, std::string::npos);
  const std::string check = unit.substr(pre + 13, unit.find('\n', pre) - pre - 13);
  EXPECT_EQ(Shell(check).first, 0) << check;
  std::remove(path.c_str());
  rmdir(dir.c_str());
}

TEST(LiveServer, ABystandersLoginIsServedWhileManyAddressesKeepTheWorkersBusy) {
  scores::BuildDefaultKey();
  // Two workers and hashes of some tens of milliseconds; limits that let
  // every address log in twice a second.
  ServerProcess server(
      "motd = Busy\nhash_ops = 2\nhash_memory_kib = 65536\nmax_concurrent_hashes = 2\n"
      "registrations_per_address_per_hour = 1000\nattempts_per_address_per_minute = 1000\nrequest_timeout = 10\n",
      "127.0.0.1", "budget");
  ASSERT_GT(server.port(), 0);
  auto address = [](int i) { return "127.0.3." + std::to_string(i + 1); };
  for (int i = 0; i < 20; ++i)
    ASSERT_NE(Get(server.port(), LoginTarget("Busy" + std::to_string(i), "secret"), address(i)).find("Welcome!"),
              std::string::npos);
  ASSERT_NE(Get(server.port(), LoginTarget("Bystander", "secret"), "127.0.4.1").find("Welcome!"), std::string::npos);
  // Twenty addresses each log in twice a second with their correct
  // passwords: more hashing than the two workers can do.
  std::atomic<bool> stop{false};
  std::vector<std::thread> load;
  for (int i = 0; i < 40; ++i)
    load.emplace_back([&, i] {
      while (!stop) {
        const auto next = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        Get(server.port(), LoginTarget("Busy" + std::to_string(i % 20), "secret"), address(i % 20));
        std::this_thread::sleep_until(next);
      }
    });
  // A player who logs in now and then goes ahead of them and is never
  // turned away as "busy".
  for (int i = 0; i < 3; ++i) {
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const auto start = std::chrono::steady_clock::now();
    const std::string reply = Get(server.port(), LoginTarget("Bystander", "secret"), "127.0.4.1");
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_NE(reply.find("Password Correct|Busy"), std::string::npos) << reply;
    std::printf("bystander login %d: %lld ms\n", i, static_cast<long long>(ms));
  }
  stop = true;
  for (std::thread& t : load) t.join();
}

TEST_F(Live, ConflictingOrMalformedFramingGetsOneRefusal) {
  // Each head is refused with 400, once, and the connection ends: nothing
  // after the head (here a second request) is ever answered.
  const std::string second = "GET //vurezar/tables/269/2.txt HTTP/1.1\r\nHost: x\r\n\r\n";
  for (const std::string& framing : {std::string("Content-Length: 0\r\nContent-Length: 52\r\n"),
                                     std::string("Content-Length: 52\r\nContent-Length: 0\r\n"),
                                     std::string("Content-Length: 0\r\ncontent-length: 0\r\n"),
                                     std::string("Content-Length: -5\r\n"),
                                     std::string("Content-Length: 99999999999999999999999\r\n"),
                                     std::string("Content-Length: 0x10\r\n"),
                                     std::string("Content-Length: 0\r\nTransfer-Encoding: chunked\r\n"),
                                     std::string("X-Long: a\r\n Content-Length: 5\r\n")}) {
    RawClient c(server_->port(), "127.0.0.40");
    ASSERT_TRUE(c.connected());
    c.Send("GET //vurezar/tables/269/1.txt HTTP/1.1\r\nHost: x\r\n" + framing + "\r\n" + second);
    const std::string reply = c.ReadAll(3000);
    EXPECT_EQ(reply.rfind("HTTP/1.1 400 ", 0), 0u) << framing << reply;
    size_t lines = 0;
    for (size_t at = 0; (at = reply.find("HTTP/1.", at)) != std::string::npos; ++at) ++lines;
    EXPECT_EQ(lines, 1u) << framing << reply;
    EXPECT_TRUE(c.closedByServer()) << framing;
  }
  // The same on a later request of a kept-alive connection.
  RawClient kept(server_->port(), "127.0.0.41");
  kept.Send("GET //vurezar/tables/269/1.txt HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(kept.ReadAll(500).rfind("HTTP/1.1 404 ", 0), 0u);
  kept.Send("GET //vurezar/tables/269/1.txt HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\nContent-Length: 52\r\n\r\n" +
            second);
  const std::string reply = kept.ReadAll(3000);
  EXPECT_EQ(reply.rfind("HTTP/1.1 400 ", 0), 0u) << reply;
  EXPECT_EQ(reply.find("HTTP/1.", 1), std::string::npos) << reply;
  EXPECT_TRUE(kept.closedByServer());
  // A plain zero length is no body.
  RawClient c(server_->port(), "127.0.0.40");
  c.Send("GET //vurezar/tables/269/1.txt HTTP/1.0\r\nContent-Length: 0\r\n\r\n");
  EXPECT_EQ(c.ReadAll(3000).rfind("HTTP/1.0 404 ", 0), 0u);
}

TEST(LiveServer, SlowConnectionsFromManyAddressesLeaveRoomForNewOnes) {
  // Ten addresses hold sixteen connections each that never finish their
  // request, more than the server's hundred; the deadline is far off.
  ServerProcess server("motd = Room\nmax_connections = 100\nmax_connections_per_address = 16\nrequest_timeout = 30\n"
                       "connection_timeout = 30\n",
                       "127.0.0.1", "room");
  ASSERT_GT(server.port(), 0);
  std::vector<std::unique_ptr<RawClient>> slow;
  for (int a = 0; a < 10; ++a)
    for (int i = 0; i < 16; ++i) {
      slow.push_back(std::make_unique<RawClient>(server.port(), "127.0.5." + std::to_string(a + 1)));
      slow.back()->Send("GET //vurezar/tab");
    }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // Players from new addresses are answered, within the game's wait.
  for (int i = 0; i < 5; ++i) {
    RawClient c(server.port(), "127.0.6." + std::to_string(i + 1));
    ASSERT_TRUE(c.connected());
    c.Send("GET //vurezar/tables/269/1.txt HTTP/1.0\nHost: x\n\n");
    EXPECT_EQ(c.ReadAll(4000).rfind("HTTP/1.0 404 ", 0), 0u) << i;
  }
  // ...and the connections let go were the slow ones of the crowded addresses.
  int closed = 0;
  for (auto& c : slow) {
    c->ReadAll(1);
    closed += c->closedByServer();
  }
  EXPECT_GE(closed, 60);
}
