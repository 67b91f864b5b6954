// The score service driven directly: registration and password checks, the
// stored tables, and everything malformed or hostile storing nothing.
#include <gtest/gtest.h>

#include <signal.h>
#include <sodium.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>

#include "scores/scores.h"
#include "scores/scramble.h"
#include "server/admin.h"
#include "server/config.h"
#include "server/logs.h"
#include "server/names.h"
#include "server/service.h"
#include "server/store.h"

using server::Reply;
using server::Request;

namespace {

// Token is what the server receives in place of the raw password: the name and password joined by
// '|' and scrambled with the game's key. The tests rely on one name and password giving the same
// token on each call, so a second login can match the first.
std::string Token(const std::string& name, const std::string& password) {
  return scores::Scramble(name + "|" + password, scores::GameCode);
}
// The login body is the name and its token joined by '|' and scrambled with an empty key. The week
// travels separately, as Request's own field.
std::string LoginInput(const std::string& name, const std::string& password) {
  return scores::Scramble(name + "|" + Token(name, password), "");
}
// An upload body adds the record after the token, so the record's own '|' fields follow the name
// and token.
std::string UploadInput(const std::string& name, const std::string& password, const std::string& record) {
  return scores::Scramble(name + "|" + Token(name, password) + "|" + record, "");
}

// The game's date stamp: 12 months of 31 days a year.
long long Stamp(long long y, long long mo, long long d, long long h = 12, long long mi = 0, long long s = 0) {
  // Each month counts 31 days whatever its real length. A worked value: Stamp(0, 0, 1, 0, 0, 0) =
  // ((((0*12+0)*31+1)*24+0)*60+0)*60 = 86400, one day in seconds.
  return ((((y * 12 + mo) * 31 + d) * 24 + h) * 60 + mi) * 60 + s;
}
// kStamp is the stamp every Record carries unless another is passed. kStampText is its decimal
// text, as it appears in served tables and in the hand-built records below.
const long long kStamp = Stamp(2026, 12, 12);
const std::string kStampText = std::to_string(kStamp);

// Statistics a game can have: 60 spikes passed (Best[6]), best combo 20,
// best run 30, 40 shots; they allow a score of up to 96960.
const std::string kStats = "10|20|30|40|50|60|70|80|90|100|110|120|130|140|150|160|170|180|190|200|210|220|230|240|"
                           "250|260|270|280|290|300";

// Score|Name|Badges|Timestamp|Level|GameMode|GameFlags|Quit, the separator, Best[1..30].
std::string Record(long long score, const std::string& name, int mode = 2, int level = 0, int flags = 0,
                   long long stamp = kStamp) {
  // Badges are fixed at 3 and Quit at 0. A served table prints the eight fields on one line and
  // the 30 statistics on the next, so each record is two lines.
  return std::to_string(score) + "|" + name + "|3|" + std::to_string(stamp) + "|" + std::to_string(level) + "|" +
         std::to_string(mode) + "|" + std::to_string(flags) + "|0|" + scores::BestSeparator + "|" + kStats;
}

// Each test gets a fresh in-memory Store and a Service over it. Rate limits are set high so that
// only the tests that lower them and call Start again run into a limit.
class Service : public ::testing::Test {
 protected:
  void SetUp() override {
    cfg.hashOps = crypto_pwhash_OPSLIMIT_MIN;  // cheap hashes: these tests are about behaviour
    cfg.hashMemKiB = crypto_pwhash_MEMLIMIT_MIN / 1024;
    // A limit of 1000 is far above what any test sends from one address, so limits play no part
    // unless a test sets its own.
    cfg.attemptsPerAddressPerMinute = 1000;
    cfg.failuresPerAddressPerMinute = 1000;
    cfg.failuresPerAddressAndNamePerMinute = 1000;
    cfg.registrationsPerAddressPerHour = 1000;
    cfg.motd = {"Hello there", "Second line"};
    Start();
  }
  // Tests that change cfg call Start again so that a new Service is built with the new settings.
  // Because ":memory:" gives a new empty database on each open, calling Start also drops every
  // account and record.
  void Start() {
    std::string error;
    store = std::make_unique<server::Store>();
    // An ASSERT failing in a helper returns only from Start; the test body goes on, and its next
    // call on the missing service will fail.
    ASSERT_TRUE(store->Open(":memory:", error)) << error;
    service = std::make_unique<server::Service>(cfg, *store);
  }

  // Every reply passes through here: none may ever carry a password hash.
  std::string Call(const std::string& path, const std::string& week = "", const std::string& input = "",
                   const std::string& address = "127.0.0.1", int* status = nullptr) {
    // These requests are always GET. The week and the body go in their own fields, and the address
    // defaults to loopback.
    Request req{"GET", path, week, input, address};
    const Reply r = service->Handle(req);
    // Stored hashes begin with "$argon2", as RegistersThenChecksThePassword shows, so this check
    // runs on every reply of every fixture test.
    EXPECT_EQ(r.body->find("$argon2"), std::string::npos);
    if (status) *status = r.status;
    return *r.body;
  }
  std::string Login(const std::string& name, const std::string& pw, const std::string& address = "127.0.0.1") {
    // Week 269 is the week that every table in these tests belongs to.
    return Call("//vurezar/login.php", "269", LoginInput(name, pw), address);
  }
  std::string Upload(const std::string& name, const std::string& pw, const std::string& record,
                     const std::string& address = "127.0.0.1") {
    return Call("//vurezar/scores.php", "269", UploadInput(name, pw, record), address);
  }
  std::string Table(int n) { return Call("//vurezar/tables/269/" + std::to_string(n) + ".txt"); }

  static bool LoggedIn(const std::string& reply) {
    // rfind(x, 0) == 0 is a prefix test. A new account is answered "Welcome!" and a known account
    // with its right password "Password Correct".
    return reply.rfind("Password Correct", 0) == 0 || reply.rfind("Welcome!", 0) == 0;
  }

  server::Config cfg;
  std::unique_ptr<server::Store> store;
  std::unique_ptr<server::Service> service;
};

}  // namespace

// The first login registers the account and the second checks its password. Both put the motd
// lines, joined by newlines, after a '|'.
TEST_F(Service, RegistersThenChecksThePassword) {
  EXPECT_EQ(Login("Alice", "secret"), "Welcome!|Hello there\nSecond line");
  EXPECT_EQ(Login("Alice", "secret"), "Password Correct|Hello there\nSecond line");
  // The guess differs only in the case of one letter, so the password check is case-sensitive.
  const std::string wrong = Login("Alice", "Secret");
  EXPECT_FALSE(LoggedIn(wrong)) << wrong;
  EXPECT_NE(wrong.find("wrong password"), std::string::npos);
  // Only a salted hash is kept.
  const auto hash = store->UserHash("Alice");
  // The store keeps an argon2id string, and the plaintext does not appear in it.
  ASSERT_TRUE(hash.has_value());
  EXPECT_EQ(hash->rfind("$argon2id$", 0), 0u);
  EXPECT_EQ(hash->find("secret"), std::string::npos);
}

// Every damaged case must get a reply starting "Login failed: " with a status of 400 or more, and
// none may create an account, not even under the short name "Bob".
TEST_F(Service, DamagedLoginsRegisterNobody) {
  const std::string good = LoginInput("Bobby", "secret");
  std::string lower = good;
  // Lowercasing the whole valid input shows that only upper-case hexadecimal digits are accepted.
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
      {"name that would be a page", "269", LoginInput("<head>", "secret")},
      {"password too short", "269", LoginInput("Bobby", "abc")},
      {"oversized", "269", std::string(20000, 'A')},
  };
  // The cases cover a wrong or missing week, broken encoding, and a token made for another name or
  // key. They also cover names and passwords outside the accepted shapes: "Bob" has 3 characters
  // and the long name 25.
  for (const Case& c : cases) {
    int status = 0;
    const std::string reply = Call("/vurezar/login.php", c.week, c.input, "127.0.0.1", &status);
    EXPECT_FALSE(LoggedIn(reply)) << c.what << ": " << reply;
    EXPECT_EQ(reply.rfind("Login failed: ", 0), 0u) << c.what;
    EXPECT_GE(status, 400) << c.what;
  }
  // Both names are checked because the cases carry both.
  EXPECT_FALSE(store->UserHash("Bobby").has_value());
  EXPECT_FALSE(store->UserHash("Bob").has_value());
  // The counter confirms that no registration happened, not even one that was undone later.
  EXPECT_EQ(service->counters().registrations, 0u);
}

// Raising maxLevel and maxGameFlags widens the accepted tables, so table 1301 below can be
// reached.
TEST_F(Service, UploadKeepsEachAccountsBestAndServesTheTable) {
  cfg.maxLevel = 3;
  cfg.maxGameFlags = 1;
  Start();
  ASSERT_TRUE(LoggedIn(Login("Alice", "secret")));
  // A record named "Zed" uploaded by Alice is stored under "Zed", since that name belongs to no
  // other player.
  EXPECT_EQ(Upload("Alice", "secret", Record(100, "Zed")), "Score stored in table 2");
  EXPECT_EQ(Table(2), "100|Zed|3|" + kStampText + "|0|2|0|0\n" + kStats + "\n");

  // 50 is below the stored 100, so the record is kept and the table is unchanged.
  EXPECT_NE(Upload("Alice", "secret", Record(50, "Zed")).find("Score kept"), std::string::npos);
  EXPECT_EQ(Table(2), "100|Zed|3|" + kStampText + "|0|2|0|0\n" + kStats + "\n");
  const long long later = Stamp(2026, 12, 13);
  // 250 replaces the record, including its later stamp, so the whole record is swapped and not
  // only the score.
  EXPECT_EQ(Upload("Alice", "secret", Record(250, "Zed", 2, 0, 0, later)), "Score stored in table 2");
  EXPECT_EQ(Table(2), "250|Zed|3|" + std::to_string(later) + "|0|2|0|0\n" + kStats + "\n");

  // The table number is mode + 100 level + 1000 flags.
  EXPECT_EQ(Upload("Alice", "secret", Record(7, "Zed", 2, 0, 1)), "Score stored in table 1002");
  EXPECT_EQ(Table(1002).substr(0, 6), "7|Zed|");
  // Mode 1, level 3 and flags 1 give 1 + 300 + 1000 = 1301.
  EXPECT_EQ(Upload("Alice", "secret", Record(8, "Zed", 1, 3, 1)), "Score stored in table 1301");
  // One account has one record in each of tables 2, 1002 and 1301.
  EXPECT_EQ(store->RecordCount(), 3);
}

TEST_F(Service, TableHoldsTheThirtyBest) {
  // 35 accounts score 10, 20, …, 350 in table 1, five more than the table shows.
  for (int i = 1; i <= 35; ++i) {
    const std::string account = "Player" + std::to_string(i);
    ASSERT_TRUE(LoggedIn(Login(account, "secret")));
    ASSERT_EQ(Upload(account, "secret", Record(i * 10, "P" + std::to_string(i), 1)), "Score stored in table 1");
  }
  const std::string body = Table(1);
  std::vector<std::string> lines;
  // The loop splits on '\n'. The body's final newline leaves no empty last entry.
  for (size_t at = 0, nl; (nl = body.find('\n', at)) != std::string::npos; at = nl + 1)
    lines.push_back(body.substr(at, nl - at));
  // 30 records of two lines each make 60 lines.
  ASSERT_EQ(lines.size(), 60u);
  EXPECT_EQ(lines[0].substr(0, 8), "350|P35|");
  // Index 58 is the first line of the 30th record. Counting down by 10 from 350, the 30th record
  // scores 60.
  EXPECT_EQ(lines[58].substr(0, 6), "60|P6|");  // 35 down to 6
}

TEST_F(Service, MalformedOrImpossibleUploadsStoreNothing) {
  ASSERT_TRUE(LoggedIn(Login("Alice", "secret")));
  // sep surrounds the separator with bars, so it stands as its own field.
  const std::string sep = std::string("|") + scores::BestSeparator + "|";
  const std::string best = kStats;
  const std::string st = kStampText;
  // zeros holds 30 statistics, all "0".
  std::string zeros = "0";
  for (int i = 2; i <= 30; ++i) zeros += "|0";
  // For example, stats(6, "100000") gives kStats with Best[6], the spikes passed, set to 100000
  // and every other Best[i] left at 10*i.
  auto stats = [&](int index, const std::string& value) {  // kStats with Best[index] replaced
    std::string out;
    for (int i = 1; i <= 30; ++i) out += (i == index ? value : std::to_string(i * 10)) + (i < 30 ? "|" : "");
    return out;
  };
  // The cases cover structure (separator count, field and statistic counts), number syntax and
  // range, tables the game never asks for, and scores its statistics cannot back. For example,
  // stats(2, "61") claims a combo of 61 with only 60 passes.
  struct Case {
    const char* what;
    std::string record;
  } cases[] = {
      {"no separator", "100|Zed|3|" + st + "|0|2|0|0|" + best},
      {"separator twice", "100|Zed|3|" + st + "|0|2|0|0" + sep + best + sep + best},
      {"seven fields", "100|3|" + st + "|0|2|0|0" + sep + best},
      {"29 statistics", "100|Zed|3|" + st + "|0|2|0|0" + sep + best.substr(0, best.rfind('|'))},
      {"31 statistics", "100|Zed|3|" + st + "|0|2|0|0" + sep + best + "|31"},
      {"negative score", "-100|Zed|3|" + st + "|0|2|0|0" + sep + best},
      {"negative mode", "100|Zed|3|" + st + "|0|-1|0|0" + sep + best},
      {"negative statistic", "100|Zed|3|" + st + "|0|2|0|0" + sep + "-1" + best.substr(2)},
      {"not a number", "1e5|Zed|3|" + st + "|0|2|0|0" + sep + best},
      {"empty number", "100|Zed||" + st + "|0|2|0|0" + sep + best},
      {"level beyond 32 bits", "100|Zed|3|" + st + "|2147483648|2|0|0" + sep + best},
      {"score beyond 64 bits", "9223372036854775808|Zed|3|" + st + "|0|2|0|0" + sep + best},
      {"quit of 2", "100|Zed|3|" + st + "|0|2|0|2" + sep + best},
      // Tables the game cannot ask for (it has modes 0 to 2, level and flags 0).
      {"mode 3", "100|Zed|3|" + st + "|0|3|0|0" + sep + best},
      {"level 1", "100|Zed|3|" + st + "|1|2|0|0" + sep + best},
      {"flags 1", "100|Zed|3|" + st + "|0|2|1|0" + sep + best},
      {"badges beyond sixteen", "100|Zed|65536|" + st + "|0|2|0|0" + sep + best},
      // Dates and scores no game can have.
      {"no date", "100|Zed|3|0|0|2|0|0" + sep + best},
      {"a date before 2000", "100|Zed|3|" + std::to_string(Stamp(1999, 12, 31)) + "|0|2|0|0" + sep + best},
      {"a date years ahead", "100|Zed|3|" + std::to_string(Stamp(2099, 1, 1)) + "|0|2|0|0" + sep + best},
      {"more points than 60 passes and 40 shots give", "96961|Zed|3|" + st + "|0|2|0|0" + sep + best},
      {"a score without a spike passed", "5|Zed|3|" + st + "|0|2|0|0" + sep + zeros},
      {"a combo longer than the passes", "100|Zed|3|" + st + "|0|2|0|0" + sep + stats(2, "61")},
      {"a run longer than the passes", "100|Zed|3|" + st + "|0|2|0|0" + sep + stats(3, "61")},
      {"more shots than the charge allows", "100|Zed|3|" + st + "|0|2|0|0" + sep + stats(4, "1297")},
      // The game counts its score in 32 bits and cannot outlive its 32-bit
      // millisecond clock: 27,889,398 passes at the most.
      {"a score beyond 32 bits", "2147483648|Zed|3|" + st + "|0|2|0|0" + sep + stats(6, "100000")},
      {"the highest 64-bit score with 2^31 - 1 passes",
       "9223372036854775807|Zed|3|" + st + "|0|2|0|0" + sep + stats(6, "2147483647")},
      {"more passes than a game can last for", "100|Zed|3|" + st + "|0|2|0|0" + sep + stats(6, "27889399")},
  };
  // Each record must be refused with the "Upload refused: " prefix; the reply text is printed on
  // failure.
  for (const Case& c : cases) {
    const std::string reply = Upload("Alice", "secret", c.record);
    EXPECT_EQ(reply.rfind("Upload refused: ", 0), 0u) << c.what << ": " << reply;
  }
  // The bounds themselves are scores a game can reach.
  EXPECT_EQ(Upload("Alice", "secret", "96960|Zed|3|" + st + "|0|2|0|0" + sep + best), "Score stored in table 2");
  // 1296 shots (Best[4]) is accepted with this score, while 1297 shots is refused above, so 1296
  // is the bound.
  EXPECT_EQ(Upload("Alice", "secret", "536560|Zed|3|" + st + "|0|2|0|0" + sep + stats(4, "1296")),
            "Score stored in table 2");
  // 2147483647 with 27889398 passes is accepted, while one more pass is refused above.
  EXPECT_EQ(Upload("Alice", "secret", "2147483647|Zed|3|" + st + "|0|2|0|0" + sep + stats(6, "27889398")),
            "Score stored in table 2");
  // A sound record with quit 1 and all-zero statistics is accepted. It is answered "Score kept"
  // because the account already holds 2147483647 in table 2.
  EXPECT_EQ(Upload("Alice", "secret", "0|Zed|3|" + st + "|0|2|0|1" + sep + zeros).rfind("Score kept", 0), 0u);
  // All accepted uploads came from one account for table 2, so they share one record.
  ASSERT_EQ(store->RecordCount(), 1);
  // Replacing both objects gives an empty database, so the refusals below are checked against a
  // record count of 0.
  store = nullptr;
  service = nullptr;
  Start();
  ASSERT_TRUE(LoggedIn(Login("Alice", "secret")));
  // Sound records with bad credentials or bad tokens are refused as well.
  EXPECT_EQ(Upload("Alice", "wrong!", Record(1, "Zed")).rfind("Upload refused: ", 0), 0u);
  EXPECT_EQ(Upload("Nobody", "secret", Record(1, "Zed")).rfind("Upload refused: ", 0), 0u);
  EXPECT_EQ(Call("//vurezar/scores.php", "269", "00FF").rfind("Upload refused: ", 0), 0u);
  EXPECT_EQ(Call("//vurezar/scores.php", "269", scores::Scramble("Alice|" + Token("Alice", "secret"), ""))
                .rfind("Upload refused: ", 0),
            0u);
  EXPECT_FALSE(store->UserHash("Nobody").has_value());  // uploads never register
  EXPECT_EQ(store->RecordCount(), 0);
  // Table 2 now has no records and is answered with the page.
  EXPECT_NE(Table(2).find("<HEAD>"), std::string::npos);
}

TEST_F(Service, TablesWithoutRecordsAndUnknownPathsAnswerAPage) {
  // The paths cover a table with no records, one slash instead of two, a negative or non-numeric
  // number, a missing extension, a missing table number, the root, an empty path, a path outside
  // the service and a nested path.
  for (const std::string path : {"//vurezar/tables/269/5.txt", "/vurezar/tables/269/5.txt", "//vurezar/tables/269/-1.txt",
                                 "//vurezar/tables/269/x.txt", "//vurezar/tables/269/5", "//vurezar/tables/269.txt",
                                 "/", "", "//etc/passwd", "//vurezar/tables/269/1/2.txt"}) {
    int status = 0;
    const std::string body = Call(path, "", "", "127.0.0.1", &status);
    // Each is answered with an HTML page and status 404, never an empty table.
    EXPECT_NE(body.find("<HEAD>"), std::string::npos) << path;
    EXPECT_EQ(status, 404) << path;
  }
  // A POST to the login path is refused with 405 and registers nobody.
  Request post{"POST", "//vurezar/login.php", "269", LoginInput("Alice", "secret"), "127.0.0.1"};
  EXPECT_EQ(service->Handle(post).status, 405);
  EXPECT_FALSE(store->UserHash("Alice").has_value());
}

TEST_F(Service, FailedLoginsAreLimitedWithoutLockingThePlayerOut) {
  // The limits are 3 failures per address and name, 5 failures per address, and 8 checks per
  // address, all per minute.
  cfg.failuresPerAddressAndNamePerMinute = 3;
  cfg.failuresPerAddressPerMinute = 5;
  cfg.attemptsPerAddressPerMinute = 8;
  Start();
  ASSERT_TRUE(LoggedIn(Login("Alice", "secret", "10.0.0.1")));
  // A stranger guessing Alice's password is held up after three failures...
  for (int i = 0; i < 3; ++i) EXPECT_NE(Login("Alice", "guess" + std::to_string(i), "10.6.6.6").find("wrong password"), std::string::npos);
  // After that even the right password is refused from that address for that name, without being
  // checked.
  EXPECT_NE(Login("Alice", "secret", "10.6.6.6").find("too many failed attempts"), std::string::npos);
  // ...while Alice, from her own address, logs in and uploads as often as she likes.
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(LoggedIn(Login("Alice", "secret", "10.0.0.1"))) << i;
  EXPECT_EQ(Upload("Alice", "secret", Record(5, "Alice"), "10.0.0.1"), "Score stored in table 2");
  // The stranger's address runs out of failures across names too.
  for (const char* name : {"Bobby", "Carol"}) ASSERT_TRUE(LoggedIn(Login(name, "secret", "10.0.0.2")));
  EXPECT_NE(Login("Bobby", "guess", "10.6.6.6").find("wrong password"), std::string::npos);
  EXPECT_NE(Login("Carol", "guess", "10.6.6.6").find("wrong password"), std::string::npos);
  // Carol has only one failure from this address, but the address's total of 5 is spent.
  EXPECT_NE(Login("Carol", "guess2", "10.6.6.6").find("too many failed attempts"), std::string::npos);
  // Carol herself, from her own address, is unaffected.
  EXPECT_TRUE(LoggedIn(Login("Carol", "secret", "10.0.0.2")));

  // Every password check counts against its address, whatever its outcome.
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(LoggedIn(Login("Alice", "secret", "10.0.0.3"))) << i;
  // The ninth is refused even though the password is right.
  EXPECT_NE(Login("Alice", "secret", "10.0.0.3").find("too many attempts"), std::string::npos);

  // An IPv6 client is counted by its /64 network; IPv4 written as mapped
  // IPv6 is its IPv4 address.
  for (int i = 0; i < 3; ++i) Login("Bobby", "nope" + std::to_string(i), "2001:db8:1:2::" + std::to_string(i + 1));
  // A fourth host in the same /64 is held up.
  EXPECT_NE(Login("Bobby", "nope", "2001:db8:1:2:ffff::9").find("too many failed"), std::string::npos);
  // The neighbouring /64 is a separate key.
  EXPECT_NE(Login("Bobby", "nope", "2001:db8:1:3::1").find("wrong password"), std::string::npos);
  EXPECT_NE(Login("Alice", "secret", "::ffff:10.0.0.3").find("too many attempts"), std::string::npos);
}

TEST_F(Service, RegistrationsAreLimitedPerAddress) {
  // At most two registrations per address per hour.
  cfg.registrationsPerAddressPerHour = 2;
  Start();
  EXPECT_TRUE(LoggedIn(Login("First", "secret", "10.1.1.1")));
  EXPECT_TRUE(LoggedIn(Login("Second", "secret", "10.1.1.1")));
  // The third new name from the same address is refused and not stored.
  EXPECT_NE(Login("Third", "secret", "10.1.1.1").find("too many new accounts"), std::string::npos);
  EXPECT_FALSE(store->UserHash("Third").has_value());
  // Logging in to an existing account does not use a registration.
  EXPECT_TRUE(LoggedIn(Login("First", "secret", "10.1.1.1")));  // logins are not registrations
  // Another address can still register the refused name.
  EXPECT_TRUE(LoggedIn(Login("Third", "secret", "10.1.1.2")));
}

TEST(AddressKey, CountsIPv6ByNetworkAndMappedIPv4AsIPv4) {
  // IPv4 addresses stay as they are and mapped IPv6 becomes the dotted IPv4. Other IPv6 becomes
  // its first 64 bits plus "/64", so "::1" becomes "::/64". Text that does not parse is returned
  // unchanged.
  const std::pair<const char*, const char*> cases[] = {
      {"127.0.0.1", "127.0.0.1"},
      {"::ffff:192.0.2.7", "192.0.2.7"},
      {"2001:db8:aa:bb:1:2:3:4", "2001:db8:aa:bb::/64"},
      {"2001:db8:aa:bb::", "2001:db8:aa:bb::/64"},
      {"::1", "::/64"},
      {"?", "?"},
  };
  for (const auto& [address, key] : cases) EXPECT_EQ(server::AddressKey(address), key) << address;
}

TEST_F(Service, MessageOfTheDayCannotBreakTheReply) {
  // "a|b" loses its bar so the reply's '|' split still holds. The empty and blank lines are
  // dropped, the control byte is removed, and the rest are joined by newlines.
  cfg.motd = {"a|b", "", "  ", "c\x01" "d", "last"};
  Start();
  EXPECT_EQ(Login("Alice", "secret"), "Welcome!|ab\ncd\nlast");
}

TEST(ServerConfig, ReadsKeysAndRejectsBadLines) {
  const std::string path = ::testing::TempDir() + "server_config_test.conf";
  {
    std::ofstream f(path);
    // motd given twice collects both lines in order, and the "\r" of the CRLF line is dropped. A
    // key written without blanks around '=' is also read.
    f << "# comment\nport = 8080\nmotd = one\nmotd = two\r\nhash_memory_kib = 8\n"
         "failures_per_address_and_name_per_minute=4\nbind = 127.0.0.1\naccess_log = /tmp/x.log\n"
         "database_url = postgresql://scores@db.example.org/scores\ntrusted_proxies = 10.0.0.1, ::1\n";
  }
  server::Config cfg;
  std::string error;
  ASSERT_TRUE(server::LoadConfig(path, cfg, error)) << error;
  EXPECT_EQ(cfg.port, 8080);
  EXPECT_EQ(cfg.motd, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(cfg.hashMemKiB, 8u);
  EXPECT_EQ(cfg.database, "postgresql://scores@db.example.org/scores");
  // trusted_proxies is split at commas, with blanks trimmed.
  EXPECT_EQ(cfg.trustedProxies, (std::vector<std::string>{"10.0.0.1", "::1"}));
  // Behind a trusted proxy the client is the one it names; nobody else can name one.
  EXPECT_EQ(server::ClientAddress(cfg, "10.0.0.1", "203.0.113.9"), "203.0.113.9");
  EXPECT_EQ(server::ClientAddress(cfg, "10.0.0.1", "not an address"), "10.0.0.1");
  EXPECT_EQ(server::ClientAddress(cfg, "10.0.0.2", "203.0.113.9"), "10.0.0.2");
  EXPECT_EQ(cfg.failuresPerAddressAndNamePerMinute, 4);
  EXPECT_EQ(cfg.bindAddress, "127.0.0.1");
  EXPECT_EQ(cfg.accessLog, "/tmp/x.log");
  // Each bad file is refused with its line and the key it is about.
  const std::pair<const char*, const char*> bad[] = {
      {"port 80\n", ":1: expected key = value"},
      {"port = -1\n", ":1: port must be"},
      {"colour = red\n", ":1: unknown key colour"},
      {"max_connections = 0\n", ":1: max_connections must be a whole number from 1"},
      {"hash_memory_kib = 0\n", ":1: hash_memory_kib must be"},
      {"threads = 0\n", ":1: threads must be"},
      {"max_concurrent_hashes = 0\n", "max_concurrent_hashes must be"},
      {"connection_timeout = 0\n", "connection_timeout must be"},
      {"request_timeout = 99999\n", "request_timeout must be"},
      {"max_request_bytes = 100\n", "max_request_bytes must be"},
      {"hash_ops = 0\n", "hash_ops must be"},
      {"port = 80x\n", "port must be"},
      {"\n\nport = 1\nport = 2\n", ":4: port is given twice (first on line 3)"},
      {"bind = localhost\n", ":1: bind needs a numeric"},
      {"database =\n", ":1: database needs a value"},
      {"database_url = scores.db\n", ":1: database_url needs a postgresql:// URL"},
      {"database = a.db\ndatabase_url = postgresql://h/db\n", ":2: give database or database_url, not both"},
      {"trusted_proxies = 10.0.0.1, nginx\n", ":1: trusted_proxies needs numeric addresses"},
      {"attempts_per_name_per_minute = 4\n", "replaced by failures_per_address_and_name_per_minute"},
      {"max_connections = 10\nmax_connections_per_address = 64\n",
       "max_connections_per_address (64) must not exceed max_connections (10)"},
      {"hash_memory_kib = 4194304\nmax_concurrent_hashes = 4\n", "lower hash_memory_kib or max_concurrent_hashes"},
  };
  for (const auto& [text, message] : bad) {
    // The temporary stream truncates the file, writes the text and closes at the end of the
    // statement, so LoadConfig reads the whole text.
    std::ofstream(path) << text;
    // A fresh Config per case keeps values loaded by an earlier case from hiding a check.
    server::Config fresh;
    EXPECT_FALSE(server::LoadConfig(path, fresh, error)) << text;
    EXPECT_NE(error.find(message), std::string::npos) << text << " -> " << error;
  }
  // The example configuration in the repository is sound.
  server::Config example;
  // THORNWICK_SOURCE_DIR must expand to a string literal for this concatenation to compile.
  EXPECT_TRUE(server::LoadConfig(THORNWICK_SOURCE_DIR "/server/thornwick_server.conf", example, error)) << error;
  std::remove(path.c_str());
}

TEST_F(Service, StoredTablesSurviveARestart) {
  // A file-backed database, named with the process id, is used so that data must outlive the Store
  // object.
  const std::string path = ::testing::TempDir() + "service_restart_" + std::to_string(getpid()) + ".db";
  std::remove(path.c_str());
  {
    server::Store file;
    std::string error;
    ASSERT_TRUE(file.Open(path, error)) << error;
    // The first Store and Service are destroyed at the end of the block, before the file is opened
    // again.
    server::Service first(cfg, file);
    // The address "a" is not an IP address; nothing here depends on the limits.
    ASSERT_TRUE(LoggedIn(*first.Handle({"GET", "/vurezar/login.php", "269", LoginInput("Alice", "secret"), "a"}).body));
    ASSERT_EQ(*first.Handle({"GET", "/vurezar/scores.php", "269", UploadInput("Alice", "secret", Record(5, "Zed")), "a"})
                   .body,
              "Score stored in table 2");
  }
  server::Store file;
  std::string error;
  ASSERT_TRUE(file.Open(path, error)) << error;
  server::Service second(cfg, file);
  // The record uploaded before the restart is served by the new Service.
  EXPECT_EQ(second.Handle({"GET", "//vurezar/tables/269/2.txt", "", "", "a"}).body->substr(0, 6), "5|Zed|");
  // "Password Correct" rather than "Welcome!" shows the account persisted too.
  EXPECT_EQ(*second.Handle({"GET", "/vurezar/login.php", "269", LoginInput("Alice", "secret"), "a"}).body,
            "Password Correct|Hello there\nSecond line");
  // The "-wal" and "-shm" companion files that SQLite keeps beside the database are removed with
  // it.
  for (const char* ext : {"", "-wal", "-shm"}) std::remove((path + ext).c_str());
}

TEST_F(Service, ConcurrentUploadsAndFetchesStayConsistent) {
  auto account = [](int t, int i) { return "Tx" + std::to_string(t) + "_" + std::to_string(i); };
  // All 40 accounts are registered on one thread first, so the threads only upload and fetch.
  for (int t = 0; t < 4; ++t)
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(LoggedIn(Login(account(t, i), "secret")));
  std::vector<std::thread> threads;
  std::atomic<int> problems{0};
  for (int t = 0; t < 4; ++t) {
    // Each thread uploads its own ten accounts once each. Scores are 100*t + i, all distinct.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 10; ++i) {
        Request up{"GET", "/vurezar/scores.php", "269",
                   UploadInput(account(t, i), "secret", Record(100 * t + i, account(t, i))), "127.0.0.1"};
        // Each is the account's first record in table 2, so every upload must be stored.
        if (service->Handle(up).body->rfind("Score stored", 0) != 0) ++problems;
        const std::string body = *service->Handle({"GET", "/vurezar/tables/269/2.txt", "", "", "x"}).body;
        // Either the page (nothing stored yet) or whole records of two lines.
        size_t lines = 0;
        for (const char c : body) lines += c == '\n';
        // Before the first store the table is the page. After that, a table read part-way through
        // a write would show an odd line count.
        if (body.find("<HEAD>") == std::string::npos && lines % 2 != 0) ++problems;
      }
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(problems, 0);
  // One record for each of the 40 accounts.
  EXPECT_EQ(store->RecordCount(), 40);
  const std::string body = Table(2);
  EXPECT_EQ(std::count(body.begin(), body.end(), '\n'), 60);  // the best 30 of 40
  // The highest score is 100*3 + 9 = 309, from Tx3_9.
  EXPECT_EQ(body.substr(0, 9), "309|Tx3_9");
}

// ---- records belong to accounts ---------------------------------------------

TEST_F(Service, RecordsBelongToAccounts) {
  // Each account may show its records under at most two display names of its own.
  cfg.displayNamesPerAccount = 2;
  Start();
  for (const char* name : {"Alice", "Bobby"}) ASSERT_TRUE(LoggedIn(Login(name, "secret")));
  EXPECT_EQ(Upload("Alice", "secret", Record(500, "Alice")), "Score stored in table 2");
  // Bob names his record "Alice": it is his record, shown under his name,
  // and Alice's record is untouched.
  EXPECT_EQ(Upload("Bobby", "secret", Record(900, "Alice")),
            "Score stored in table 2 under your name Bobby: Alice belongs to another player");
  // The position 24 is just past "Score stored in table 2 ", so "aLiCe " with its odd case and
  // trailing blank is still taken as Alice's name.
  EXPECT_EQ(Upload("Bobby", "secret", Record(901, "aLiCe ")).find("under your name Bobby"), 24u);
  std::string table = Table(2);
  // Bobby's best, 901, is shown under his own name.
  EXPECT_EQ(table.substr(0, 10), "901|Bobby|");
  EXPECT_NE(table.find("\n500|Alice|"), std::string::npos);
  // One record per account and table: inventing names fills no slots.
  for (const char* name : {"Ace", "Queen", "King", "Jack"})
    ASSERT_EQ(Upload("Alice", "secret", Record(600, name)).rfind("Score", 0), 0u);
  // Only Alice's and Bobby's records exist, whatever names were sent.
  EXPECT_EQ(store->RecordCount(), 2);
  table = Table(2);
  // Two records of two lines each.
  EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 4);
  // Alice may show her records under two names of her own; a third is
  // shown under her account's name, and the names she holds are hers alone.
  EXPECT_EQ(Upload("Alice", "secret", Record(700, "Ace")), "Score stored in table 2");
  EXPECT_EQ(Upload("Alice", "secret", Record(701, "Queen")), "Score stored in table 2");
  // With a limit of two, Ace and Queen are Alice's display names, and a record sent as King is
  // shown under her account's name.
  EXPECT_EQ(Upload("Alice", "secret", Record(702, "King")),
            "Score stored in table 2 under your name Alice: King belongs to another player");
  // "ACE" folds to Alice's display name Ace, so Bobby's record is shown under Bobby.
  EXPECT_NE(Upload("Bobby", "secret", Record(950, "ACE")).find("under your name Bobby"), std::string::npos);
  // 703 beats 702, and Ace is still Alice's to use.
  EXPECT_EQ(Upload("Alice", "secret", Record(703, "Ace")), "Score stored in table 2");
  EXPECT_NE(Table(2).find("\n703|Ace|"), std::string::npos);
  // Nobody can register a name taken as an account or a display name, in any case.
  for (const char* taken : {"alice", "QUEEN", "Ace  "}) {
    const std::string reply = Login(taken, "secret");
    EXPECT_FALSE(LoggedIn(reply)) << taken;
  }
  // The refusal for a held display name says "taken".
  EXPECT_NE(Login("queen", "secret").find("taken"), std::string::npos);
}

// Each case is uploaded by its own account with the score 1000 - n, so the table lists the records
// in case order, starting with 999.
TEST_F(Service, NamesTheGameProducesAreStoredInASafeForm) {
  struct Case {
    const char* what;
    std::string sent, shown;
  } cases[] = {
      {"a page's head", "<head>", "(head)"},
      {"upper case page", "x<HEAD>y", "x(HEAD)y"},
      {"bars", "a|b||c", "a!b!!c"},
      {"only blanks", "   ", "Player4"},
      {"empty", "", "Player5"},
      {"long", std::string(30, 'n'), std::string(24, 'n')},
      {"blanks around", "  Zed  ", "Zed"},
      {"tabs and controls", "Z\ted\x7f", "Z ed"},
      {"Latin-1", "Zo\xEB \xC6sir", "Zo\xEB \xC6sir"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string account = "Player" + std::to_string(++n);
    ASSERT_TRUE(LoggedIn(Login(account, "secret")));
    const std::string reply = Upload(account, "secret", Record(1000 - n, c.sent));
    // The reply must be the plain one: cleaning up a name is not reported as taking another
    // player's.
    EXPECT_EQ(reply, "Score stored in table 2") << c.what;
  }
  const std::string table = Table(2);
  // No '<' or '>' appears anywhere in the served table.
  EXPECT_EQ(table.find('<'), std::string::npos);
  EXPECT_EQ(table.find('>'), std::string::npos);
  // Every record line has exactly the eight fields the game splits it into.
  std::istringstream lines(table);
  std::string line;
  n = 0;
  for (int i = 0; std::getline(lines, line); ++i) {
    // Even-numbered lines are records and odd-numbered lines are statistics.
    if (i % 2) continue;
    EXPECT_EQ(std::count(line.begin(), line.end(), '|'), 7) << line;
    const Case& c = cases[n++];
    // The field after the first '|' must be the expected shown name followed by '|'. For example,
    // case 4 sends only blanks and is shown as "Player4", the uploading account.
    EXPECT_EQ(line.substr(line.find('|') + 1, c.shown.size() + 1), c.shown + "|") << c.what;
  }
  // All nine records were seen.
  EXPECT_EQ(n, 9);
}

// With the disk full, nobody is welcomed to an account that was not stored,
// and no upload is called stored; the name stays free for its first taker.
TEST_F(Service, NothingUnstoredIsAcknowledged) {
  // A file on disk is used so that the file size limit below can make its writes fail.
  const std::string path = ::testing::TempDir() + "service_full_" + std::to_string(getpid()) + ".db";
  std::remove(path.c_str());
  server::Store file;
  std::string error;
  ASSERT_TRUE(file.Open(path, error)) << error;
  // This service replaces the fixture's and uses the local file store. It must be reset before
  // that store is destroyed.
  service = std::make_unique<server::Service>(cfg, file);
  ASSERT_TRUE(LoggedIn(Login("Alice", "secret")));
  // A write beyond RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. With the signal
  // ignored, the write fails with an error instead.
  signal(SIGXFSZ, SIG_IGN);
  rlimit was{};
  getrlimit(RLIMIT_FSIZE, &was);
  rlimit full = was;
  // Only the soft limit is lowered, so the saved limits can be put back.
  full.rlim_cur = 0;  // every write to a file fails, as on a full disk
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
  int loginStatus = 0, uploadStatus = 0;
  const std::string login = Call("//vurezar/login.php", "269", LoginInput("Bobby", "secret"), "127.0.0.1", &loginStatus);
  const std::string upload =
      Call("//vurezar/scores.php", "269", UploadInput("Alice", "secret", Record(5, "Alice")), "127.0.0.1", &uploadStatus);
  // The limit is restored before any assertion, so gtest's output and the later writes work again.
  setrlimit(RLIMIT_FSIZE, &was);
  EXPECT_EQ(login, "Login failed: the score database is unavailable, try again later");
  EXPECT_EQ(loginStatus, 503);
  EXPECT_EQ(upload, "Upload refused: the score database is unavailable, try again later");
  EXPECT_EQ(uploadStatus, 503);
  // The failed registration left no account behind.
  EXPECT_FALSE(file.FindUser("Bobby").has_value());
  // A different password gets "Welcome!", which shows the failed attempt reserved nothing.
  EXPECT_EQ(Login("Bobby", "other"), "Welcome!|Hello there\nSecond line");  // the name was still free
  // The refused upload succeeds once writes work.
  EXPECT_EQ(Upload("Alice", "secret", Record(5, "Alice")), "Score stored in table 2");
  // This runs before the local store is destroyed at the end of the test.
  service.reset();
  for (const char* ext : {"", "-wal", "-shm"}) std::remove((path + ext).c_str());
}

TEST_F(Service, HeadRequestsNeverRegisterOrStore) {
  Request head{"HEAD", "//vurezar/login.php", "269", LoginInput("Alice", "secret"), "127.0.0.1"};
  // HEAD is refused with 405, and neither an account nor a record comes of it.
  EXPECT_EQ(service->Handle(head).status, 405);
  EXPECT_FALSE(store->UserHash("Alice").has_value());
  ASSERT_TRUE(LoggedIn(Login("Alice", "secret")));
  // The same request is reused with an upload path and body.
  head.path = "//vurezar/scores.php";
  head.input = UploadInput("Alice", "secret", Record(5, "Alice"));
  EXPECT_EQ(service->Handle(head).status, 405);
  EXPECT_EQ(store->RecordCount(), 0);
}

TEST_F(Service, RefusalsAreAuditedWithTheirAddress) {
  std::vector<std::string> lines;
  // The sink collects audit lines. Only the two refusals below produce lines; the registration
  // does not.
  service->SetAuditSink([&](const std::string& line) { lines.push_back(line); });
  ASSERT_TRUE(LoggedIn(Login("Alice", "secret")));
  Login("Alice", "wrong", "192.0.2.5");
  // 99999999 is more than kStats can back (its bound is 96960), so the upload is refused for its
  // score.
  Upload("Alice", "secret", Record(99999999, "Alice"), "192.0.2.6");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "login refused address=192.0.2.5 name=\"Alice\" reason=\"wrong password\"");
  EXPECT_EQ(lines[1].rfind("upload refused address=192.0.2.6 name=\"Alice\" reason=\"record score", 0), 0u) << lines[1];
}

TEST_F(Service, ChecksThatCannotRunGiveTheirBudgetBack) {
  // Two failures per address and name, so five real failures would use up the budget.
  cfg.failuresPerAddressAndNamePerMinute = 2;
  Start();
  ASSERT_TRUE(LoggedIn(Login("Alice", "secret")));
  for (int i = 0; i < 5; ++i) {
    // A fresh Check is used for each attempt.
    server::Check check;
    // Begin returning false means the check did not run; Busy answers it with 503.
    ASSERT_FALSE(service->Begin({"GET", "/vurezar/login.php", "269", LoginInput("Alice", "wrong"), "10.9.9.9"}, check));
    EXPECT_EQ(service->Busy(check).status, 503);
  }
  // After five checks that never ran, a real wrong guess still reads "wrong password" and not "too
  // many", so nothing they were charged stayed charged.
  EXPECT_NE(Login("Alice", "wrong", "10.9.9.9").find("wrong password"), std::string::npos);
  // Each unrun check is counted as busy.
  EXPECT_EQ(service->counters().busy, 5u);
}

// ---- operations ---------------------------------------------------------------

namespace {

// A database file of this test's own, removed with its companions.
struct TempDb {
  std::string path;
  // The process id keeps parallel runs apart. Removing at construction clears files left by a run
  // that stopped early.
  explicit TempDb(const std::string& name)
      : path(::testing::TempDir() + name + "_" + std::to_string(getpid()) + ".db") {
    Remove();
  }
  // The destructor removes the database and its "-wal" and "-shm" files.
  ~TempDb() { Remove(); }
  void Remove() {
    for (const char* ext : {"", "-wal", "-shm"}) std::remove((path + ext).c_str());
  }
};

int Mode(const std::string& path) {
  struct stat st {};
  // Mode returns the permission bits, or -1 when stat fails, so a missing file never compares
  // equal to 0600.
  return stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

}  // namespace

TEST_F(Service, AdminCommandsReachTheRunningService) {
  TempDb db("admin");
  TempDb copy("admin_backup");
  // RunAdmin finds the database through cfg.database, so the admin commands work on the same file
  // the live service has open.
  cfg.database = db.path;
  cfg.auditLog = db.path + ".audit";
  server::Store file;
  std::string error;
  ASSERT_TRUE(file.Open(db.path, error)) << error;
  server::Service live(cfg, file);
  // call sends week 269 from address "a" to the live service.
  auto call = [&](const std::string& path, const std::string& input = "", const std::string& address = "a") {
    return *live.Handle({"GET", path, "269", input, address}).body;
  };
  for (const char* name : {"Alice", "Bobby", "Carol"}) ASSERT_TRUE(LoggedIn(call("/vurezar/login.php", LoginInput(name, "secret"))));
  ASSERT_EQ(call("/vurezar/scores.php", UploadInput("Alice", "secret", Record(300, "Ace"))), "Score stored in table 2");
  ASSERT_EQ(call("/vurezar/scores.php", UploadInput("Bobby", "secret", Record(200, "Bobby"))), "Score stored in table 2");
  ASSERT_EQ(call("/vurezar/scores.php", UploadInput("Carol", "secret", Record(100, "Carol"))), "Score stored in table 2");

  // Another process's commands, as "thornwick_server admin" runs them.
  auto admin = [&](std::vector<std::string> args, const std::string& input = "") {
    // RunAdmin reads input, the password for reset-password, from in. Its out and err texts are
    // joined so one search covers both.
    std::istringstream in(input);
    std::ostringstream out, err;
    const int status = server::RunAdmin(cfg, args, in, out, err);
    return std::make_pair(status, out.str() + err.str());
  };
  auto table = [&] { return call("//vurezar/tables/269/2.txt"); };
  // Nothing has changed since the file was opened, so there is nothing to reload.
  EXPECT_FALSE(live.ReloadIfChanged());

  auto [status, text] = admin({"tables"});
  EXPECT_EQ(status, 0);
  // The tables listing shows week, table, record count (3) and best score (300).
  EXPECT_NE(text.find(" 269      2        3  300"), std::string::npos) << text;
  std::tie(status, text) = admin({"records", "2"});
  // The records listing shows rank, score, the shown name in quotes, the owning account and the
  // formatted stamp.
  EXPECT_NE(text.find("1  300  \"Ace\"  Alice  12-12-2026 12:00"), std::string::npos) << text;
  std::tie(status, text) = admin({"users"});
  EXPECT_NE(text.find("Bobby  "), std::string::npos) << text;

  EXPECT_EQ(admin({"delete-record", "2", "Bobby"}).first, 0);
  // Reloading after the admin change makes the live table drop Bobby's record.
  EXPECT_TRUE(live.ReloadIfChanged());
  EXPECT_EQ(table().find("Bobby"), std::string::npos);
  // The second delete finds nothing and returns 1.
  EXPECT_EQ(admin({"delete-record", "2", "Bobby"}).first, 1);  // nothing left to delete

  EXPECT_EQ(admin({"rename-user", "Alice", "Alicia"}).first, 0);
  // "alicia" differs from "Alicia" only in case and is refused as taken.
  EXPECT_EQ(admin({"rename-user", "Carol", "alicia"}).first, 1);  // taken, in any case
  EXPECT_EQ(admin({"rename-user", "Carol", "a<b>c"}).first, 1);   // never a name the game cannot send
  live.ReloadIfChanged();
  // Alice's record now shows her new account name.
  EXPECT_EQ(table().substr(0, 11), "300|Alicia|");
  EXPECT_TRUE(LoggedIn(call("/vurezar/login.php", LoginInput("Alicia", "secret"))));
  // The old name is gone; the login above works under the new one.
  EXPECT_FALSE(file.FindUser("Alice").has_value());

  EXPECT_EQ(admin({"ban-user", "Carol"}).first, 0);
  live.ReloadIfChanged();
  // Banning hides Carol's records, and her logins and uploads are refused with "banned".
  EXPECT_EQ(table().find("Carol"), std::string::npos);
  EXPECT_NE(call("/vurezar/login.php", LoginInput("Carol", "secret")).find("banned"), std::string::npos);
  EXPECT_NE(call("/vurezar/scores.php", UploadInput("Carol", "secret", Record(999, "Carol"))).find("banned"),
            std::string::npos);
  EXPECT_EQ(admin({"unban-user", "Carol"}).first, 0);
  live.ReloadIfChanged();
  // Unbanning shows her record again.
  EXPECT_NE(table().find("100|Carol|"), std::string::npos);

  EXPECT_EQ(admin({"reset-password", "Carol", "new/pass"}).first, 1);  // the game would send new_pass
  // The new password is read from input, and its trailing newline is not part of it.
  EXPECT_EQ(admin({"reset-password", "Carol"}, "fresh pass\n").first, 0);
  // The old password no longer works.
  EXPECT_NE(call("/vurezar/login.php", LoginInput("Carol", "secret")).find("wrong password"), std::string::npos);
  EXPECT_TRUE(LoggedIn(call("/vurezar/login.php", LoginInput("Carol", "fresh pass"))));

  EXPECT_EQ(admin({"backup", copy.path}).first, 0);
  // The backup file is readable by its owner only.
  EXPECT_EQ(Mode(copy.path), 0600);
  server::Store restored;
  ASSERT_TRUE(restored.Open(copy.path, error)) << error;
  // Two records remain after Bobby's was deleted.
  EXPECT_EQ(restored.RecordCount(), 2);
  EXPECT_TRUE(restored.FindUser("Alicia").has_value());

  for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
           {}, {"drop-everything"}, {"records"}, {"records", "x"}, {"ban-user", "Nobody"}, {"tables", "extra"}})
    EXPECT_NE(admin(bad).first, 0) << (bad.empty() ? "" : bad[0]);

  // Every change is in the audit log; the password is not.
  std::ifstream audit(cfg.auditLog);
  // The whole audit log is read into one string.
  const std::string log((std::istreambuf_iterator<char>(audit)), std::istreambuf_iterator<char>());
  for (const char* change : {"admin delete-record week=269 table=2 account=\"Bobby\"",
                             "admin rename-user from=\"Alice\" to=\"Alicia\"", "admin ban-user account=\"Carol\"",
                             "admin unban-user account=\"Carol\"", "admin reset-password account=\"Carol\"", "admin backup file="})
    EXPECT_NE(log.find(change), std::string::npos) << change << "\n" << log;
  EXPECT_EQ(log.find("fresh pass"), std::string::npos);
  // Six lines, one for each successful change: delete, rename, ban, unban, password reset and
  // backup.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 6) << log;  // refused commands change nothing
  std::remove(cfg.auditLog.c_str());
}

TEST(ServerStore, CreatesTheDatabaseForItsOwnerOnly) {
  TempDb db("mode");
  {
    server::Store store;
    std::string error;
    ASSERT_TRUE(store.Open(db.path, error)) << error;
    // Adding a user writes to the database, so the "-wal" and "-shm" files exist and their modes
    // can be checked.
    EXPECT_EQ(store.AddUser("Alice", "h"), server::Store::AddResult::Added);
    for (const char* ext : {"", "-wal", "-shm"}) EXPECT_EQ(Mode(db.path + ext), 0600) << ext;
  }
  // A file left world-readable by an earlier version is narrowed.
  chmod(db.path.c_str(), 0644);
  server::Store store;
  std::string error;
  ASSERT_TRUE(store.Open(db.path, error)) << error;
  EXPECT_EQ(Mode(db.path), 0600);
}

TEST(ServerStore, NamesAreTextTheShellCanMatch) {
  TempDb db("text");
  server::Store store;
  std::string error;
  ASSERT_TRUE(store.Open(db.path, error)) << error;
  // The name is given in Latin-1.
  ASSERT_EQ(store.AddUser("Zo\xEB", "h"), server::Store::AddResult::Added);
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(db.path.c_str(), &raw), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  // The raw query uses the name's two-byte UTF-8 form. Finding it there, with type "text", shows
  // the store keeps names as UTF-8 text.
  ASSERT_EQ(sqlite3_prepare_v2(raw, "SELECT typeof(name) FROM users WHERE name = 'Zo\xC3\xAB'", -1, &s, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "text");
  sqlite3_finalize(s);
  sqlite3_close(raw);
  // FindUser takes and returns the Latin-1 form.
  EXPECT_EQ(store.FindUser("Zo\xEB")->name, "Zo\xEB");
}

TEST_F(Service, TheFirstDatabaseLayoutIsBroughtUpToDate) {
  TempDb db("layout0");
  {
    sqlite3* raw = nullptr;
    // The old layout is written through raw SQLite, so the Store sees it exactly as given.
    ASSERT_EQ(sqlite3_open(db.path.c_str(), &raw), SQLITE_OK);
    // The first layout: names as Latin-1 blobs, records keyed by their name.
    const std::string best = "'" + kStats + "'";
    // Table 2 holds two records by one user (scores 10 and 30) and one by Bobby. Table 1 holds
    // Bobby's record named "<x>".
    const std::string sql =
        "CREATE TABLE users (name BLOB PRIMARY KEY, hash TEXT NOT NULL, created INTEGER NOT NULL);"
        "CREATE TABLE records (week INTEGER NOT NULL, tbl INTEGER NOT NULL, name BLOB NOT NULL,"
        " user BLOB NOT NULL, score INTEGER NOT NULL, badges INTEGER NOT NULL, stamp INTEGER NOT NULL,"
        " level INTEGER NOT NULL, mode INTEGER NOT NULL, flags INTEGER NOT NULL, quit INTEGER NOT NULL,"
        " best TEXT NOT NULL, PRIMARY KEY (week, tbl, name));"
        "INSERT INTO users VALUES (CAST(X'5A6FEB' AS BLOB), 'h1', 1), (CAST('Bobby' AS BLOB), 'h2', 2);"
        "INSERT INTO records VALUES (269, 2, CAST('One' AS BLOB), CAST(X'5A6FEB' AS BLOB), 10, 0, " + kStampText + ", 0, 2, 0, 0, " + best + "),"
        " (269, 2, CAST('Two' AS BLOB), CAST(X'5A6FEB' AS BLOB), 30, 0, " + kStampText + ", 0, 2, 0, 0, " + best + "),"
        " (269, 2, CAST('Bob' AS BLOB), CAST('Bobby' AS BLOB), 20, 0, " + kStampText + ", 0, 2, 0, 0, " + best + "),"
        " (269, 1, CAST('<x>' AS BLOB), CAST('Bobby' AS BLOB), 5, 0, " + kStampText + ", 0, 1, 0, 0, " + best + ");";
    ASSERT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
    sqlite3_close(raw);
  }
  server::Store file;
  std::string error;
  ASSERT_TRUE(file.Open(db.path, error)) << error;
  // The old records collapse to one per account and table. The user's 10 and 30 keep only the 30
  // ("Two"), and Bobby keeps one in each of tables 2 and 1.
  EXPECT_EQ(file.RecordCount(), 3);  // each account's best per table
  // The blob-named user is found by its Latin-1 name with its hash intact.
  EXPECT_EQ(file.UserHash("Zo\xEB"), std::optional<std::string>("h1"));
  server::Service migrated(cfg, file);
  const std::string table = *migrated.Handle({"GET", "//vurezar/tables/269/2.txt", "", "", "a"}).body;
  EXPECT_EQ(table.substr(0, 7), "30|Two|");
  EXPECT_NE(table.find("\n20|Bob|"), std::string::npos);
  // The old name "<x>" is served cleaned up as "(x)".
  EXPECT_EQ(migrated.Handle({"GET", "//vurezar/tables/269/1.txt", "", "", "a"}).body->substr(0, 7), "5|(x)|0");
  // Opened again, it is left as it is.
  server::Store again;
  ASSERT_TRUE(again.Open(db.path, error)) << error;
  // A second Open leaves the data as it is.
  EXPECT_EQ(again.RecordCount(), 3);
}

TEST(NameKey, FoldsNamesThatLookAlike) {
  // Each group: names a player could not tell apart; one key per group.
  const std::vector<std::vector<std::string>> alike = {
      {"Alice", "alice", "ALICE", " Alice ", "Alice\xAD", "Al\xADice", "Alice\xA0", "\xA0" "Alice", "AIice", "A1ice",
       "Al!ce", "Al\xED" "ce"},
      {"Bob Bo", "bob  bo", "B0B\xA0\xA0" "BO", "b\xBA" "b b\xB0"},
      {"Jose", "Jos\xE9", "JOS\xC9"},
      {"Mom", "Rnom", "rnorn"},
      {"Will", "VVill", "vv1ll"},
      {"Strasse", "Stra\xDF" "e"},
  };
  // Every name in a group must have the same key as the group's first name.
  for (const auto& group : alike)
    for (const std::string& name : group) EXPECT_EQ(server::NameKey(name), server::NameKey(group[0])) << name;
  // Names that differ to the eye keep different keys.
  for (const auto& [a, b] : std::vector<std::pair<std::string, std::string>>{
           {"Alice", "Alise"}, {"Bob", "Rob"}, {"Al ice", "Alice"}, {"Anna", "Ana"}, {"Zed", "Zeb"}})
    EXPECT_NE(server::NameKey(a), server::NameKey(b)) << a << " / " << b;
  // Nothing to read: blanks and invisible characters only.
  for (const std::string& empty : {std::string("    "), std::string("\xAD\xAD\xAD\xAD"), std::string("\xA0 \xAD\xA0"),
                                   std::string("\x9B\x85\x1B\x7F")})
    EXPECT_EQ(server::NameKey(empty), "") << empty;
}

TEST_F(Service, LookAlikeAndInvisibleNamesAreRefused) {
  // The first login registers Alice, so the names below are checked against an existing account.
  ASSERT_EQ(Login("Alice", "secret").rfind("Welcome!", 0), 0u);
  // Each passes for Alice: taken.
  for (const std::string& name : {std::string("AIice"), std::string("Alice\xAD"), std::string("Alice\xA0"),
                                   std::string("a1ice"), std::string(" ALICE")})
    EXPECT_NE(Login(name, "other pass").find("taken"), std::string::npos) << name;
  // Control bytes (C0, DEL, C1) and names that show nothing never become accounts.
  for (const std::string& name : {std::string("Bob\x9B" "2J"), std::string("Bob\x85x"), std::string("Bob\x1B[2J"),
                                   std::string("Bob\x7F"), std::string("\xA0\xA0\xA0\xA0"),
                                   std::string("\xAD\xAD\xAD\xAD\xAD"), std::string("    ")}) {
    int status = 0;
    const std::string reply = Call("//vurezar/login.php", "269", LoginInput(name, "secret"), "127.0.0.1", &status);
    // Names with control bytes, or that show nothing, are refused with 400 and never stored.
    EXPECT_EQ(status, 400) << name << ": " << reply;
    EXPECT_FALSE(store->FindUser(name).has_value()) << name;
  }
  // A record name that passes for another player's is shown under the
  // uploader's own; control bytes in it become blanks, invisible ones go.
  ASSERT_TRUE(LoggedIn(Login("Bobby", "secret")));
  // The record name passes for Alice, so it is shown under Bobby. The reply quotes it with the
  // invisible byte removed.
  EXPECT_EQ(Upload("Bobby", "secret", Record(500, "AIice\xAD")), "Score stored in table 2 under your name Bobby: AIice belongs to another player");
  EXPECT_EQ(Upload("Bobby", "secret", Record(600, "Zed\x9B" "31m", 1)), "Score stored in table 1");
  // The control byte in the record name becomes a blank.
  EXPECT_EQ(Table(1).substr(0, 12), "600|Zed 31m|");
  // Mode 0 selects table 0.
  EXPECT_EQ(Upload("Bobby", "secret", Record(700, "\xAD\xA0\xAD", 0)), "Score stored in table 0");
  // A record name that shows nothing is replaced by the uploader's account name.
  EXPECT_EQ(Table(0).substr(0, 10), "700|Bobby|");
}

TEST_F(Service, AdminOutputIsSafeForATerminalAndAdminInputRefusesControlBytes) {
  TempDb db("admin_terminal");
  cfg.database = db.path;
  // With an empty audit log path, nothing is written to an audit file until the path is set
  // further down.
  cfg.auditLog = "";
  {
    server::Store file;
    std::string error;
    ASSERT_TRUE(file.Open(db.path, error)) << error;
    // An account made before control bytes were refused.
    ASSERT_EQ(file.AddUser("Evil\x9B" "2J\x1B]0;x\x07", "$argon2id$x"), server::Store::AddResult::Added);
    ASSERT_EQ(file.AddUser("Plain", "$argon2id$x"), server::Store::AddResult::Added);
  }
  auto admin = [&](std::vector<std::string> args) {
    std::istringstream in;
    std::ostringstream out, err;
    const int status = server::RunAdmin(cfg, args, in, out, err);
    return std::make_pair(status, out.str() + err.str());
  };
  const auto [status, text] = admin({"users"});
  EXPECT_EQ(status, 0);
  // The users listing writes each control byte as \xNN.
  EXPECT_NE(text.find("Evil\\x9B2J\\x1B]0;x\\x07  "), std::string::npos) << text;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    // Every output byte is 0x20 or above, or a newline. Bytes of 0x80 and up pass this loop, so
    // the next check covers UTF-8 C1.
    EXPECT_TRUE(u >= 0x20 || c == '\n') << static_cast<int>(u);
  }
  EXPECT_EQ(text.find("\xC2\x9B"), std::string::npos);  // C1 CSI, as UTF-8
  // Admin arguments with control bytes (raw or as UTF-8 C1) are refused.
  for (const std::string& name : {std::string("Evil\xC2\x9B" "2J"), std::string("Bad\x1B" "name")})
    EXPECT_EQ(admin({"ban-user", name}).first, 2) << name;
  // A change whose audit line cannot be written says so.
  cfg.auditLog = "/dev/full";
  testing::internal::CaptureStderr();
  // The ban still succeeds with status 0.
  EXPECT_EQ(admin({"ban-user", "Plain"}).first, 0);
  const std::string said = testing::internal::GetCapturedStderr();
  // The warning goes to the process's standard error, which is why it is captured rather than read
  // from RunAdmin's err stream. It quotes the line that could not be written.
  EXPECT_NE(said.find("the audit log /dev/full could not be written"), std::string::npos) << said;
  EXPECT_NE(said.find("ban-user account=\"Plain\""), std::string::npos) << said;
}

TEST_F(Service, WrongPasswordsLookAlikeForUnknownBannedAndKnownAccounts) {
  ASSERT_TRUE(LoggedIn(Login("Known", "secret")));
  ASSERT_TRUE(LoggedIn(Login("Banned", "secret")));
  std::string error;
  // The ban is set directly in the store.
  ASSERT_TRUE(store->SetBanned("Banned", true, error)) << error;
  // Uploads: an unknown name, a wrong password and a banned account's wrong
  // password are answered alike.
  int unknownStatus = 0, wrongStatus = 0, bannedStatus = 0;
  const std::string unknown =
      Call("//vurezar/scores.php", "269", UploadInput("Nobody", "secret", Record(5, "x")), "10.0.0.1", &unknownStatus);
  const std::string wrong =
      Call("//vurezar/scores.php", "269", UploadInput("Known", "guess", Record(5, "x")), "10.0.0.1", &wrongStatus);
  const std::string banned =
      Call("//vurezar/scores.php", "269", UploadInput("Banned", "guess", Record(5, "x")), "10.0.0.1", &bannedStatus);
  // An unknown name, a wrong password and a banned account's wrong password get the same body and
  // status.
  EXPECT_EQ(unknown, wrong);
  EXPECT_EQ(banned, wrong);
  EXPECT_EQ(unknownStatus, wrongStatus);
  EXPECT_EQ(bannedStatus, wrongStatus);
  // Logins: a banned account's wrong password is a wrong password; only the
  // right one learns of the ban.
  EXPECT_EQ(Login("Banned", "guess", "10.0.0.2"), Login("Known", "guess", "10.0.0.2"));
  // Only the right password reveals the ban, for logins and uploads alike.
  EXPECT_NE(Login("Banned", "secret", "10.0.0.2").find("banned"), std::string::npos);
  EXPECT_NE(Upload("Banned", "secret", Record(5, "x"), "10.0.0.2").find("banned"), std::string::npos);
}

TEST(RateLimiter, AFullTableForgetsItsLeastRecentlyUsedKeyAndNeverRefusesANewOne) {
  const auto t0 = std::chrono::steady_clock::now();
  // Each key is allowed 2 per 60-second window, and the table holds at most 3 keys.
  server::RateLimiter limiter(2, std::chrono::seconds(60), 3);
  EXPECT_TRUE(limiter.Allow("a", t0));
  EXPECT_TRUE(limiter.Allow("a", t0));
  // Both of a's uses in the window are spent.
  EXPECT_FALSE(limiter.Allow("a", t0));  // a's two are spent
  EXPECT_TRUE(limiter.Allow("b", t0));
  EXPECT_TRUE(limiter.Allow("c", t0));
  // a is refused again, and the refusal makes a the most recent key.
  EXPECT_FALSE(limiter.Allow("a", t0));  // used again: now the most recent
  // A thousand new keys in a full table: every one is let in...
  for (int i = 0; i < 1000; ++i) EXPECT_TRUE(limiter.Allow("spray" + std::to_string(i), t0)) << i;
  // The table never holds more than 3 keys.
  EXPECT_EQ(limiter.size(), 3u);
  // ...and the table keeps the most recent ones.
  EXPECT_TRUE(limiter.Allow("spray999", t0));
  // spray999 had one use, so its second is allowed and its third refused.
  EXPECT_FALSE(limiter.Allow("spray999", t0));
  // A key given back all it was charged leaves the table.
  server::RateLimiter refunded(2, std::chrono::seconds(60), 3);
  EXPECT_TRUE(refunded.Allow("x", t0));
  // Refund gives back x's only charge, and a key with nothing charged leaves the table.
  refunded.Refund("x");
  EXPECT_EQ(refunded.size(), 0u);
}

TEST_F(Service, ASprayOfCheapRefusalsLocksNobodyOut) {
  // More cheap refusals (names that cannot be registered, after the rate
  // limits let them through) from many addresses than the limiter tables
  // hold keys...
  cfg.attemptsPerAddressPerMinute = 60;
  cfg.failuresPerAddressAndNamePerMinute = 2;
  cfg.failuresPerAddressPerMinute = 20;
  Start();
  // 1850 addresses times 60 names make 111000 refusals, far more keys than the limiter tables
  // hold.
  const int addresses = 1850, each = 60;
  for (int a = 0; a < addresses; ++a) {
    // a / 250 and a % 250 give distinct addresses: a = 1849 gives 10.7.99.1.
    const std::string address = "10." + std::to_string(a / 250) + "." + std::to_string(a % 250) + ".1";
    // Names containing '<' and '>' can never be registered, so each attempt is a cheap refusal.
    for (int i = 0; i < each; ++i) Login("a<b>" + std::to_string(i), "secret", address);
  }
  // ...and a new player elsewhere is served at once.
  EXPECT_TRUE(LoggedIn(Login("Newcomer", "secret", "192.0.2.99")));
  // The cheap refusals cost their address no failures either.
  cfg.registrationsPerAddressPerHour = 1;
  Start();
  ASSERT_TRUE(LoggedIn(Login("First", "secret", "10.9.9.9")));
  for (int i = 0; i < 20; ++i)
    EXPECT_NE(Login("Next" + std::to_string(i), "secret", "10.9.9.9").find("too many new accounts"), std::string::npos);
  // The wrong password is still called "wrong password" and not "too many failed", so those
  // refusals were not counted as failures.
  EXPECT_NE(Login("First", "wrong", "10.9.9.9").find("wrong password"), std::string::npos);
  EXPECT_TRUE(LoggedIn(Login("First", "secret", "10.9.9.9")));
}

TEST_F(Service, RefusalsAreLoggedUpToALimitAndTheRestSummarised) {
  std::vector<std::string> lines;
  service->SetAuditSink([&](const std::string& line) { lines.push_back(line); });
  // This is the most refusals logged one by one per address per minute.
  const int per = server::Service::kAuditLinesPerAddressPerMinute;
  // "ZZ" is refused as malformed every time, 70 more times than the cap.
  for (int i = 0; i < per + 70; ++i) Call("//vurezar/login.php", "269", "ZZ", "192.0.2.7");
  EXPECT_EQ(lines.size(), static_cast<size_t>(per));
  // The cap is per address, so a second address is still logged.
  Call("//vurezar/login.php", "269", "ZZ", "192.0.2.8");  // another address is still logged
  ASSERT_EQ(lines.size(), static_cast<size_t>(per) + 1);
  EXPECT_NE(lines.back().find("address=192.0.2.8"), std::string::npos);
  // The summary gives the count of refusals not logged and the address with the most.
  service->SummariseAudit();
  ASSERT_EQ(lines.size(), static_cast<size_t>(per) + 2);
  EXPECT_EQ(lines.back(), "refusals not logged one by one: 70; most from address=192.0.2.7 count=70");
  // With nothing new since the last summary, no line is written.
  service->SummariseAudit();  // nothing new: no line
  EXPECT_EQ(lines.size(), static_cast<size_t>(per) + 2);
}

TEST(ServerLogs, FieldsAreEscapedSoNoneCanPassForAnother) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain name", "plain name"},
      {"a\"b", "a%22b"},
      {"100%", "100%25"},
      {"x\\y", "x%5Cy"},
      {"C1\x9B" "31m", "C1%9B31m"},
      {"nl\r\n\x1B\x7F", "nl%0D%0A%1B%7F"},
      {"Zo\xEB", "Zo\xC3\xAB"},
  };
  // LogField escapes the quote, percent, backslash, C0, DEL and C1 bytes as %XX in upper-case hex,
  // and writes the Latin-1 byte in its UTF-8 form.
  for (const auto& [in, out] : cases) EXPECT_EQ(server::LogField(in, 64), out) << in;
  // The result is cut to the given maximum, here 10 bytes.
  EXPECT_EQ(server::LogField(std::string(100, 'x'), 10), std::string(10, 'x'));
}

TEST(ServerLogs, LinesTheFileRefusesAreCounted) {
  server::LogFile full;
  std::string error;
  // /dev/full opens normally, but every write to it fails.
  ASSERT_TRUE(full.Open("/dev/full", error)) << error;
  for (int i = 0; i < 3; ++i) full.Write("line " + std::to_string(i));
  full.Close();
  // All three failed lines are counted as unwritten, and dropped stays a separate count at 0.
  EXPECT_EQ(full.unwritten(), 3u);
  EXPECT_EQ(full.dropped(), 0u);
}

TEST(ServerLogs, AnExistingLogFileBecomesTheOwnersOnly) {
  const std::string path = ::testing::TempDir() + "open_log_" + std::to_string(getpid()) + ".log";
  std::ofstream(path) << "old line\n";
  // A log file that already exists is widened to 0644 before Open.
  chmod(path.c_str(), 0644);
  server::LogFile log;
  std::string error;
  ASSERT_TRUE(log.Open(path, error)) << error;
  log.Write("new line");
  log.Close();
  // After Open it is readable by its owner only.
  EXPECT_EQ(Mode(path), 0600);
  std::remove(path.c_str());
}

TEST(ServerConfig, CommentsAfterValuesAndPathsThatCannotWork) {
  const std::string dir = ::testing::TempDir() + "config_paths_" + std::to_string(getpid());
  mkdir(dir.c_str(), 0700);
  const std::string path = dir + "/server.conf";
  // Of these lines, '#' starts a comment after a blank or a tab, while "Thorn#1" keeps its '#'.
  // Blanks before a comment are trimmed, as "Play fair" shows.
  std::ofstream(path) << "port = 8080 # the game's port\nmotd = Play fair  # be nice\nmotd = Thorn#1\n"
                         "access_log = " << dir << "/access.log\t# rotated weekly\n";
  server::Config cfg;
  std::string error;
  ASSERT_TRUE(server::LoadConfig(path, cfg, error)) << error;
  EXPECT_EQ(cfg.port, 8080);
  EXPECT_EQ(cfg.motd, (std::vector<std::string>{"Play fair", "Thorn#1"}));
  EXPECT_EQ(cfg.accessLog, dir + "/access.log");
  // The access log's folder exists, so the paths pass.
  EXPECT_TRUE(server::CheckPaths(cfg, error)) << error;
  // A folder given as the configuration file is refused, not read as empty.
  EXPECT_FALSE(server::LoadConfig(dir, cfg, error));
  EXPECT_NE(error.find("is a folder"), std::string::npos) << error;
  // Files in folders that do not exist, and folders given as files.
  const std::pair<std::string server::Config::*, std::string> bad[] = {
      {&server::Config::database, dir + "/missing/scores.db"},
      {&server::Config::accessLog, dir + "/missing/access.log"},
      {&server::Config::auditLog, dir + "/missing/audit.log"},
      {&server::Config::database, dir},
  };
  // Each pointer to a member sets one path field, on a Config whose database path is otherwise
  // sound.
  for (const auto& [field, value] : bad) {
    server::Config c;
    c.database = dir + "/scores.db";
    c.*field = value;
    // Files in folders that do not exist, and a folder given as the database, are refused.
    EXPECT_FALSE(server::CheckPaths(c, error)) << value;
  }
  std::remove(path.c_str());
  rmdir(dir.c_str());
}

// The second layout (records and display names by "user", display names
// kept only as keys) as servers before this one left it.
TEST_F(Service, TheSecondDatabaseLayoutIsBroughtUpToDate) {
  TempDb db("layout2");
  {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(db.path.c_str(), &raw), SQLITE_OK);
    // The second layout stores display names only as keys, with user_version set to 2.
    const std::string sql =
        "CREATE TABLE users (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, name_key TEXT NOT NULL,"
        " hash TEXT NOT NULL, created INTEGER NOT NULL, banned INTEGER NOT NULL DEFAULT 0);"
        "CREATE INDEX users_key ON users (name_key);"
        "CREATE TABLE display_names (key TEXT PRIMARY KEY, user INTEGER NOT NULL REFERENCES users (id) ON DELETE CASCADE);"
        "CREATE INDEX display_names_user ON display_names (user);"
        "CREATE TABLE records (week INTEGER NOT NULL, tbl INTEGER NOT NULL,"
        " user INTEGER NOT NULL REFERENCES users (id) ON DELETE CASCADE, name TEXT NOT NULL, score INTEGER NOT NULL,"
        " badges INTEGER NOT NULL, stamp INTEGER NOT NULL, level INTEGER NOT NULL, mode INTEGER NOT NULL,"
        " flags INTEGER NOT NULL, quit INTEGER NOT NULL, best TEXT NOT NULL, PRIMARY KEY (week, tbl, user));"
        "CREATE INDEX records_rank ON records (week, tbl, score DESC, stamp);"
        "INSERT INTO users VALUES (1, 'Alice', 'alice', 'h1', 1, 0), (2, 'Bobby', 'bobby', 'h2', 2, 0);"
        "INSERT INTO display_names VALUES ('ace', 1);"
        "INSERT INTO records VALUES (269, 2, 1, 'Ace', 30, 0, " + kStampText + ", 0, 2, 0, 0, '" + kStats + "'),"
        " (269, 2, 2, 'Bobby', 20, 0, " + kStampText + ", 0, 2, 0, 0, '" + kStats + "');"
        "PRAGMA user_version = 2;";
    ASSERT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
    sqlite3_close(raw);
  }
  server::Store file;
  std::string error;
  ASSERT_TRUE(file.Open(db.path, error)) << error;
  // Both old records survive the upgrade.
  EXPECT_EQ(file.RecordCount(), 2);
  EXPECT_EQ(file.UserHash("Bobby"), std::optional<std::string>("h2"));
  // The key "ace" still belongs to Alice, so "ACE" cannot be registered as an account.
  EXPECT_EQ(file.AddUser("ACE", "h"), server::Store::AddResult::Taken);  // Alice's display name stays hers
  server::Service migrated(cfg, file);
  // Alice's record is still shown under her display name Ace.
  EXPECT_EQ(migrated.Handle({"GET", "//vurezar/tables/269/2.txt", "", "", "a"}).body->substr(0, 7), "30|Ace|");
  std::string shown;
  // Storing Alice's own best record (score 30) again is KeptBetter, so an equal score does not
  // replace, and the shown name stays "Ace".
  EXPECT_EQ(file.PutRecord(269, 2, *file.FindUser("Alice"), *file.BestRecords(269, 2, 1)->begin(), 3, shown),
            server::Store::PutResult::KeptBetter);
  EXPECT_EQ(shown, "Ace");
}
