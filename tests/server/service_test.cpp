// The score service driven directly: registration and password checks, the
// stored tables, and everything malformed or hostile storing nothing.
#include <gtest/gtest.h>

#include <sodium.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <thread>

#include "scores/scores.h"
#include "scores/scramble.h"
#include "server/config.h"
#include "server/service.h"
#include "server/store.h"

using server::Reply;
using server::Request;

namespace {

std::string Token(const std::string& name, const std::string& password) {
  return scores::Scramble(name + "|" + password, scores::GameCode);
}
std::string LoginInput(const std::string& name, const std::string& password) {
  return scores::Scramble(name + "|" + Token(name, password), "");
}
std::string UploadInput(const std::string& name, const std::string& password, const std::string& record) {
  return scores::Scramble(name + "|" + Token(name, password) + "|" + record, "");
}

// Score|Name|Badges|Timestamp|Level|GameMode|GameFlags|Quit, the separator, Best[1..30].
std::string Record(long long score, const std::string& name, int mode = 2, int level = 0, int flags = 0,
                   long long stamp = 20261212120000LL) {
  std::string t = std::to_string(score) + "|" + name + "|3|" + std::to_string(stamp) + "|" + std::to_string(level) +
                  "|" + std::to_string(mode) + "|" + std::to_string(flags) + "|0|" + scores::BestSeparator + "|";
  for (int i = 1; i <= 30; ++i) t += std::to_string(i) + (i < 30 ? "|" : "");
  return t;
}

class Service : public ::testing::Test {
 protected:
  void SetUp() override {
    cfg.hashOps = crypto_pwhash_OPSLIMIT_MIN;  // cheap hashes: these tests are about behaviour
    cfg.hashMemKiB = crypto_pwhash_MEMLIMIT_MIN / 1024;
    cfg.attemptsPerAddressPerMinute = 1000;
    cfg.attemptsPerNamePerMinute = 1000;
    cfg.motd = {"Hello there", "Second line"};
    Start();
  }
  void Start() {
    std::string error;
    store = std::make_unique<server::Store>();
    ASSERT_TRUE(store->Open(":memory:", error)) << error;
    service = std::make_unique<server::Service>(cfg, *store);
  }

  // Every reply passes through here: none may ever carry a password hash.
  std::string Call(const std::string& path, const std::string& week = "", const std::string& input = "",
                   const std::string& address = "127.0.0.1", int* status = nullptr) {
    Request req{"GET", path, week, input, address};
    const Reply r = service->Handle(req);
    EXPECT_EQ(r.body->find("$argon2"), std::string::npos);
    if (status) *status = r.status;
    return *r.body;
  }
  std::string Login(const std::string& name, const std::string& pw, const std::string& address = "127.0.0.1") {
    return Call("//vurezar/login.php", "269", LoginInput(name, pw), address);
  }
  std::string Upload(const std::string& name, const std::string& pw, const std::string& record) {
    return Call("//vurezar/scores.php", "269", UploadInput(name, pw, record));
  }
  std::string Table(int n) { return Call("//vurezar/tables/269/" + std::to_string(n) + ".txt"); }

  static bool LoggedIn(const std::string& reply) {
    return reply.rfind("Password Correct", 0) == 0 || reply.rfind("Welcome!", 0) == 0;
  }

  server::Config cfg;
  std::unique_ptr<server::Store> store;
  std::unique_ptr<server::Service> service;
};

}  // namespace

TEST_F(Service, RegistersThenChecksThePassword) {
  EXPECT_EQ(Login("Alice", "secret"), "Welcome!|Hello there\nSecond line");
  EXPECT_EQ(Login("Alice", "secret"), "Password Correct|Hello there\nSecond line");
  const std::string wrong = Login("Alice", "Secret");
  EXPECT_FALSE(LoggedIn(wrong)) << wrong;
  EXPECT_NE(wrong.find("wrong password"), std::string::npos);
  // Only a salted hash is kept.
  const auto hash = store->UserHash("Alice");
  ASSERT_TRUE(hash.has_value());
  EXPECT_EQ(hash->rfind("$argon2id$", 0), 0u);
  EXPECT_EQ(hash->find("secret"), std::string::npos);
}

TEST_F(Service, DamagedLoginsRegisterNobody) {
  const std::string good = LoginInput("Bobby", "secret");
  std::string lower = good;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  struct Case {
    const char* what;
    std::string week, input;
  } cases[] = {
      {"other week", "270", good},
      {"no week", "", good},
      {"no input", "269", ""},
      {"lower-case digits", "269", lower},
      {"odd length", "269", good + "A"},
      {"not hexadecimal", "269", "XYZ" + good},
      {"changed digit", "269", good.substr(0, 10) + (good[10] == '0' ? "1" : "0") + good.substr(11)},
      {"wrong outer key", "269", scores::Scramble("Bobby|" + Token("Bobby", "secret"), "K")},
      {"credentials of another name", "269", scores::Scramble("Bobby|" + Token("Carol", "secret"), "")},
      {"no credentials", "269", scores::Scramble("Bobby", "")},
      {"name too short", "269", LoginInput("Bob", "secret")},
      {"name too long", "269", LoginInput(std::string(25, 'b'), "secret")},
      {"name with a line feed", "269", LoginInput("Bo\nbby", "secret")},
      {"name with a colon", "269", LoginInput("Bo:bby", "secret")},
      {"password too short", "269", LoginInput("Bobby", "abc")},
      {"oversized", "269", std::string(20000, 'A')},
  };
  for (const Case& c : cases) {
    int status = 0;
    const std::string reply = Call("/vurezar/login.php", c.week, c.input, "127.0.0.1", &status);
    EXPECT_FALSE(LoggedIn(reply)) << c.what << ": " << reply;
    EXPECT_EQ(reply.rfind("Login failed: ", 0), 0u) << c.what;
    EXPECT_GE(status, 400) << c.what;
  }
  EXPECT_FALSE(store->UserHash("Bobby").has_value());
  EXPECT_FALSE(store->UserHash("Bob").has_value());
  EXPECT_EQ(service->counters().registrations, 0u);
}

TEST_F(Service, UploadKeepsEachNamesBestAndServesTheTable) {
  ASSERT_TRUE(LoggedIn(Login("Alice", "secret")));
  EXPECT_EQ(Upload("Alice", "secret", Record(100, "Zed")), "Score stored in table 2");
  const std::string stats = "1|2|3|4|5|6|7|8|9|10|11|12|13|14|15|16|17|18|19|20|21|22|23|24|25|26|27|28|29|30";
  EXPECT_EQ(Table(2), "100|Zed|3|20261212120000|0|2|0|0\n" + stats + "\n");

  EXPECT_NE(Upload("Alice", "secret", Record(50, "Zed")).find("Score kept"), std::string::npos);
  EXPECT_EQ(Table(2), "100|Zed|3|20261212120000|0|2|0|0\n" + stats + "\n");
  EXPECT_EQ(Upload("Alice", "secret", Record(250, "Zed", 2, 0, 0, 20261213000000LL)), "Score stored in table 2");
  EXPECT_EQ(Table(2), "250|Zed|3|20261213000000|0|2|0|0\n" + stats + "\n");

  // The table number is mode + 100 level + 1000 flags.
  EXPECT_EQ(Upload("Alice", "secret", Record(7, "Zed", 2, 0, 1)), "Score stored in table 1002");
  EXPECT_EQ(Table(1002).substr(0, 6), "7|Zed|");
}

TEST_F(Service, TableHoldsTheThirtyBest) {
  ASSERT_TRUE(LoggedIn(Login("Alice", "secret")));
  for (int i = 1; i <= 35; ++i)
    ASSERT_EQ(Upload("Alice", "secret", Record(i * 10, "P" + std::to_string(i), 1)), "Score stored in table 1");
  const std::string body = Table(1);
  std::vector<std::string> lines;
  for (size_t at = 0, nl; (nl = body.find('\n', at)) != std::string::npos; at = nl + 1)
    lines.push_back(body.substr(at, nl - at));
  ASSERT_EQ(lines.size(), 60u);
  EXPECT_EQ(lines[0].substr(0, 8), "350|P35|");
  EXPECT_EQ(lines[58].substr(0, 6), "60|P6|");  // 35 down to 6
}

TEST_F(Service, MalformedUploadsStoreNothing) {
  ASSERT_TRUE(LoggedIn(Login("Alice", "secret")));
  const std::string sep = std::string("|") + scores::BestSeparator + "|";
  const std::string best = "1|2|3|4|5|6|7|8|9|10|11|12|13|14|15|16|17|18|19|20|21|22|23|24|25|26|27|28|29|30";
  struct Case {
    const char* what;
    std::string record;
  } cases[] = {
      {"no separator", "100|Zed|3|20261212|0|2|0|0|" + best},
      {"separator twice", "100|Zed|3|20261212|0|2|0|0" + sep + best + sep + best},
      {"seven fields", "100|Zed|3|20261212|0|2|0" + sep + best},
      {"nine fields", "100|Zed|3|20261212|0|2|0|0|0" + sep + best},
      {"29 statistics", "100|Zed|3|20261212|0|2|0|0" + sep + best.substr(0, best.rfind('|'))},
      {"31 statistics", "100|Zed|3|20261212|0|2|0|0" + sep + best + "|31"},
      {"negative score", "-100|Zed|3|20261212|0|2|0|0" + sep + best},
      {"negative mode", "100|Zed|3|20261212|0|-1|0|0" + sep + best},
      {"negative statistic", "100|Zed|3|20261212|0|2|0|0" + sep + "-1" + best.substr(1)},
      {"not a number", "1e5|Zed|3|20261212|0|2|0|0" + sep + best},
      {"empty number", "100|Zed||20261212|0|2|0|0" + sep + best},
      {"level beyond 32 bits", "100|Zed|3|20261212|2147483648|2|0|0" + sep + best},
      {"score beyond 64 bits", "9223372036854775808|Zed|3|20261212|0|2|0|0" + sep + best},
      {"quit of 2", "100|Zed|3|20261212|0|2|0|2" + sep + best},
      {"table out of range", "100|Zed|3|20261212|0|2|2147484|0" + sep + best},
      {"empty name", "100|  |3|20261212|0|2|0|0" + sep + best},
      {"name of 25", "100|" + std::string(25, 'z') + "|3|20261212|0|2|0|0" + sep + best},
      {"name with a line feed", "100|Z\ned|3|20261212|0|2|0|0" + sep + best},
      {"name with a tab", "100|Z\ted|3|20261212|0|2|0|0" + sep + best},
  };
  for (const Case& c : cases) {
    const std::string reply = Upload("Alice", "secret", c.record);
    EXPECT_EQ(reply.rfind("Upload refused: ", 0), 0u) << c.what << ": " << reply;
  }
  // Sound records with bad credentials or bad tokens are refused as well.
  EXPECT_EQ(Upload("Alice", "wrong!", Record(1, "Zed")).rfind("Upload refused: ", 0), 0u);
  EXPECT_EQ(Upload("Nobody", "secret", Record(1, "Zed")).rfind("Upload refused: ", 0), 0u);
  EXPECT_EQ(Call("//vurezar/scores.php", "269", "00FF").rfind("Upload refused: ", 0), 0u);
  EXPECT_EQ(Call("//vurezar/scores.php", "269", scores::Scramble("Alice|" + Token("Alice", "secret"), ""))
                .rfind("Upload refused: ", 0),
            0u);
  EXPECT_FALSE(store->UserHash("Nobody").has_value());  // uploads never register
  EXPECT_EQ(store->RecordCount(), 0);
  EXPECT_NE(Table(2).find("<HEAD>"), std::string::npos);
}

TEST_F(Service, TablesWithoutRecordsAndUnknownPathsAnswerAPage) {
  for (const std::string path : {"//vurezar/tables/269/5.txt", "/vurezar/tables/269/5.txt", "//vurezar/tables/269/-1.txt",
                                 "//vurezar/tables/269/x.txt", "//vurezar/tables/269/5", "//vurezar/tables/269.txt",
                                 "/", "", "//etc/passwd", "//vurezar/tables/269/1/2.txt"}) {
    int status = 0;
    const std::string body = Call(path, "", "", "127.0.0.1", &status);
    EXPECT_NE(body.find("<HEAD>"), std::string::npos) << path;
    EXPECT_EQ(status, 404) << path;
  }
  Request post{"POST", "//vurezar/login.php", "269", LoginInput("Alice", "secret"), "127.0.0.1"};
  EXPECT_EQ(service->Handle(post).status, 405);
  EXPECT_FALSE(store->UserHash("Alice").has_value());
}

TEST_F(Service, RateLimitsPerNameAndPerAddress) {
  cfg.attemptsPerNamePerMinute = 3;
  cfg.attemptsPerAddressPerMinute = 5;
  Start();
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(LoggedIn(Login("Alice", "secret", "10.0.0." + std::to_string(i))));
  // The name is spent, whatever the address and even with the right password.
  EXPECT_NE(Login("Alice", "secret", "10.0.0.9").find("too many attempts"), std::string::npos);

  for (int i = 0; i < 5; ++i) EXPECT_TRUE(LoggedIn(Login("User" + std::to_string(i), "secret", "10.0.1.1")));
  EXPECT_NE(Login("User9", "secret", "10.0.1.1").find("too many attempts"), std::string::npos);
  EXPECT_TRUE(LoggedIn(Login("User9", "secret", "10.0.1.2")));
}

TEST_F(Service, MessageOfTheDayCannotBreakTheReply) {
  cfg.motd = {"a|b", "", "  ", "c\x01" "d", "last"};
  Start();
  EXPECT_EQ(Login("Alice", "secret"), "Welcome!|ab\ncd\nlast");
}

TEST(ServerConfig, ReadsKeysAndRejectsBadLines) {
  const std::string path = ::testing::TempDir() + "server_config_test.conf";
  {
    std::ofstream f(path);
    f << "# comment\nport = 8080\nmotd = one\nmotd = two\r\nhash_memory_kib = 8\nattempts_per_name_per_minute=4\n";
  }
  server::Config cfg;
  std::string error;
  ASSERT_TRUE(server::LoadConfig(path, cfg, error)) << error;
  EXPECT_EQ(cfg.port, 8080);
  EXPECT_EQ(cfg.motd, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(cfg.hashMemKiB, 8u);
  EXPECT_EQ(cfg.attemptsPerNamePerMinute, 4);
  for (const char* bad : {"port 80\n", "port = -1\n", "colour = red\n"}) {
    std::ofstream(path) << bad;
    EXPECT_FALSE(server::LoadConfig(path, cfg, error)) << bad;
    EXPECT_FALSE(error.empty());
  }
}

TEST_F(Service, StoredTablesSurviveARestart) {
  const std::string path = ::testing::TempDir() + "service_restart_" + std::to_string(getpid()) + ".db";
  std::remove(path.c_str());
  {
    server::Store file;
    std::string error;
    ASSERT_TRUE(file.Open(path, error)) << error;
    server::Service first(cfg, file);
    ASSERT_TRUE(LoggedIn(*first.Handle({"GET", "/vurezar/login.php", "269", LoginInput("Alice", "secret"), "a"}).body));
    ASSERT_EQ(*first.Handle({"GET", "/vurezar/scores.php", "269", UploadInput("Alice", "secret", Record(5, "Zed")), "a"})
                   .body,
              "Score stored in table 2");
  }
  server::Store file;
  std::string error;
  ASSERT_TRUE(file.Open(path, error)) << error;
  server::Service second(cfg, file);
  EXPECT_EQ(second.Handle({"GET", "//vurezar/tables/269/2.txt", "", "", "a"}).body->substr(0, 6), "5|Zed|");
  EXPECT_EQ(*second.Handle({"GET", "/vurezar/login.php", "269", LoginInput("Alice", "secret"), "a"}).body,
            "Password Correct|Hello there\nSecond line");
  for (const char* ext : {"", "-wal", "-shm"}) std::remove((path + ext).c_str());
}

TEST_F(Service, ConcurrentUploadsAndFetchesStayConsistent) {
  ASSERT_TRUE(LoggedIn(Login("Alice", "secret")));
  std::vector<std::thread> threads;
  std::atomic<int> problems{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 10; ++i) {
        Request up{"GET", "/vurezar/scores.php", "269",
                   UploadInput("Alice", "secret", Record(100 * t + i, "T" + std::to_string(t) + "_" + std::to_string(i))),
                   "127.0.0.1"};
        if (service->Handle(up).body->rfind("Score stored", 0) != 0) ++problems;
        const std::string body = *service->Handle({"GET", "/vurezar/tables/269/2.txt", "", "", "x"}).body;
        // Either the page (nothing stored yet) or whole records of two lines.
        size_t lines = 0;
        for (const char c : body) lines += c == '\n';
        if (body.find("<HEAD>") == std::string::npos && lines % 2 != 0) ++problems;
      }
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(problems, 0);
  EXPECT_EQ(store->RecordCount(), 40);
  const std::string body = Table(2);
  EXPECT_EQ(std::count(body.begin(), body.end(), '\n'), 60);  // the best 30 of 40
  EXPECT_EQ(body.substr(0, 7), "309|T3_");
}
