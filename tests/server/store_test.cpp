// The score store's behaviour, the same table of cases through both engines:
// an SQLite file, and a PostgreSQL database when the test
// server_postgresql hands one over (THORNWICK_TEST_POSTGRES: a superuser URL
// of a throw-away cluster; each test makes a database of its own there).
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>

#include "server/store.h"

namespace {

using server::Store;

enum class Engine { Sqlite, Postgres };
void PrintTo(Engine e, std::ostream* os) { *os << (e == Engine::Sqlite ? "SQLite" : "PostgreSQL"); }

const char* AdminUrl() { return std::getenv("THORNWICK_TEST_POSTGRES"); }

// Runs SQL on a PostgreSQL database given by URL; false with the message.
bool PgExec(const std::string& url, const std::string& sql, std::string* message = nullptr) {
  PGconn* c = PQconnectdb(url.c_str());
  PQsetNoticeProcessor(c, [](void*, const char*) {}, nullptr);
  PGresult* r = PQexec(c, sql.c_str());
  const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
  if (!ok && message) *message = PQerrorMessage(c);
  PQclear(r);
  PQfinish(c);
  return ok;
}

// A fresh database of one engine for one test, and raw SQL on it.
class Db {
 public:
  Db(Engine engine, const std::string& tag) : engine_(engine) {
    static std::atomic<int> serial{0};
    std::string name = "t_" + tag + "_" + std::to_string(getpid()) + "_" + std::to_string(serial++);
    for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c)) : '_';
    if (engine == Engine::Sqlite) {
      where = ::testing::TempDir() + name + ".db";
      Remove();
      return;
    }
    // The superuser URL (postgresql:///postgres?host=...) names the
    // database postgres; this test's takes its place.
    admin_ = AdminUrl();
    PgExec(admin_, "DROP DATABASE IF EXISTS " + name);
    EXPECT_TRUE(PgExec(admin_, "CREATE DATABASE " + name));
    where = admin_;
    const size_t at = where.find("///postgres?");
    if (at != std::string::npos) where.replace(at, 12, "///" + name + "?");
    name_ = name;
  }
  ~Db() {
    if (engine_ == Engine::Sqlite) Remove();
    else PgExec(admin_, "DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
  }
  bool Exec(const std::string& sql) {
    if (engine_ == Engine::Postgres) return PgExec(where, sql);
    sqlite3* raw = nullptr;
    bool ok = sqlite3_open(where.c_str(), &raw) == SQLITE_OK &&
              sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(raw);
    return ok;
  }
  std::unique_ptr<Store> Open() {
    auto s = std::make_unique<Store>();
    std::string error;
    EXPECT_TRUE(s->Open(where, error)) << error;
    return s;
  }
  std::string where;

 private:
  void Remove() {
    for (const char* ext : {"", "-wal", "-shm"}) std::remove((where + ext).c_str());
  }
  Engine engine_;
  std::string admin_, name_;
};

scores::Scores Record(int64_t score, const std::string& name, int64_t stamp = 1000) {
  scores::Scores r;
  r.Score = score;
  r.Name = name;
  r.Timestamp = stamp;
  r.GameMode = 2;
  for (int i = 1; i <= 30; ++i) r.Best[static_cast<size_t>(i)] = i;
  return r;
}

class StoreEngines : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override {
    if (GetParam() == Engine::Postgres && !AdminUrl())
      GTEST_SKIP() << "PostgreSQL runs in the test server_postgresql, which starts a cluster for it";
    db = std::make_unique<Db>(GetParam(), ::testing::UnitTest::GetInstance()->current_test_info()->name());
    store = db->Open();
    ASSERT_TRUE(store);
  }
  Store::User Add(const std::string& name) {
    EXPECT_EQ(store->AddUser(name, "hash-" + server::Latin1ToUtf8(name)), Store::AddResult::Added) << name;
    return *store->FindUser(name);
  }
  Store::PutResult Put(const Store::User& u, int64_t score, const std::string& name, std::string* shown = nullptr,
                       int64_t table = 2) {
    std::string s;
    const Store::PutResult r = store->PutRecord(269, table, u, Record(score, name), 2, s);
    if (shown) *shown = s;
    return r;
  }
  std::string Best(int64_t table = 2) {
    std::string out;
    const auto records = store->BestRecords(269, table, 30);
    if (!records) return "(unreadable)";
    for (const scores::Scores& r : *records) out += std::to_string(r.Score) + " " + r.Name + ";";
    return out;
  }
  std::unique_ptr<Db> db;
  std::unique_ptr<Store> store;
};

}  // namespace

TEST_P(StoreEngines, AccountsRecordsAndAdministration) {
  const Store::User alice = Add("Alice"), bobby = Add("Bobby"), zoe = Add("Zo\xEB");
  EXPECT_EQ(store->AddUser("ALICE ", "x"), Store::AddResult::Taken);
  EXPECT_EQ(store->FindUser("Zo\xEB")->hash, "hash-Zo\xC3\xAB");
  EXPECT_FALSE(store->FindUser("alice").has_value());  // logins match the exact name

  std::string shown;
  EXPECT_EQ(Put(alice, 100, "Ace", &shown), Store::PutResult::Stored);
  EXPECT_EQ(shown, "Ace");
  EXPECT_EQ(Put(alice, 90, "Ace"), Store::PutResult::KeptBetter);
  EXPECT_EQ(Put(alice, 120, "ace"), Store::PutResult::Stored);  // its own display name, in any case
  EXPECT_EQ(Put(bobby, 110, "Ace", &shown), Store::PutResult::Stored);
  EXPECT_EQ(shown, "Bobby");  // Alice's display name
  EXPECT_EQ(Put(bobby, 111, "alice", &shown), Store::PutResult::Stored);
  EXPECT_EQ(shown, "Bobby");  // Alice's account name
  EXPECT_EQ(Put(zoe, 50, "Zo\xEB"), Store::PutResult::Stored);
  EXPECT_EQ(Put(zoe, 7, "Zed", nullptr, 1), Store::PutResult::Stored);
  EXPECT_EQ(Best(), "120 ace;111 Bobby;50 Zo\xEB;");
  EXPECT_EQ(store->RecordCount(), 4);
  EXPECT_EQ(store->Tables()->size(), 2u);

  std::string error;
  EXPECT_TRUE(store->SetBanned("Bobby", true, error));
  EXPECT_EQ(Best(), "120 ace;50 Zo\xEB;");
  EXPECT_TRUE(store->FindUser("Bobby")->banned);
  EXPECT_EQ(store->ListRecords(269, 2).size(), 3u);  // the operator still sees it
  EXPECT_TRUE(store->SetBanned("Bobby", false, error));
  EXPECT_FALSE(store->SetBanned("Nobody", true, error));

  EXPECT_TRUE(store->RenameUser("Alice", "Alicia", error)) << error;
  EXPECT_FALSE(store->RenameUser("Bobby", "alicia", error));
  EXPECT_FALSE(store->RenameUser("Nobody", "Other", error));
  EXPECT_EQ(Best(), "120 Alicia;111 Bobby;50 Zo\xEB;");
  EXPECT_TRUE(store->SetHash("Alicia", "new-hash", error));
  EXPECT_EQ(store->UserHash("Alicia"), std::optional<std::string>("new-hash"));

  EXPECT_TRUE(store->DeleteRecord(269, 2, "Bobby", error)) << error;
  EXPECT_FALSE(store->DeleteRecord(269, 2, "Bobby", error));
  EXPECT_EQ(Best(), "120 Alicia;50 Zo\xEB;");

  const auto tables = store->ListTables();
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_EQ(tables[1].table, 2);
  EXPECT_EQ(tables[1].records, 2);
  EXPECT_EQ(tables[1].bestScore, 120);
  const auto users = store->ListUsers();
  ASSERT_EQ(users.size(), 3u);
  EXPECT_EQ(users[0].name, "Alicia");
  EXPECT_EQ(users[2].name, "Zo\xEB");
  EXPECT_EQ(users[2].records, 2);
}

// Two instances on one database: the change signal reaches the other, and
// racing uploads for one account and table keep the better record.
TEST_P(StoreEngines, TwoInstancesShareOneDatabase) {
  const Store::User alice = Add("Alice");
  std::unique_ptr<Store> other = db->Open();
  const int64_t before = other->DataVersion();
  ASSERT_EQ(Put(alice, 10, "Alice"), Store::PutResult::Stored);
  // The other hears of it: the table named (PostgreSQL), or any change (SQLite).
  bool heard = false;
  for (int i = 0; i < 200 && !heard; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    heard = other->DataVersion() != before;
    for (const auto& t : other->ChangedTables()) heard |= t == std::make_pair(269, int64_t{2});
  }
  EXPECT_TRUE(heard);
  EXPECT_EQ(other->BestRecords(269, 2, 30)->at(0).Score, 10);

  std::atomic<int> failed{0};
  std::vector<std::thread> racers;
  for (int t = 0; t < 2; ++t) {
    racers.emplace_back([&, t] {
      Store& s = t == 0 ? *store : *other;
      for (int i = 0; i < 40; ++i) {
        std::string shown;
        // Interleaved scores: 1000 + 2i + t, so the last of thread 1 is the best.
        if (s.PutRecord(269, 2, alice, Record(1000 + 2 * i + t, "Alice"), 2, shown) == Store::PutResult::Failed)
          ++failed;
      }
    });
  }
  for (auto& r : racers) r.join();
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(Best(), "1079 Alice;");
  EXPECT_EQ(store->RecordCount(), 1);
  // Look-alike names cannot be taken twice at once either.
  std::atomic<int> added{0};
  std::vector<std::thread> registrants;
  for (int t = 0; t < 2; ++t)
    registrants.emplace_back([&, t] {
      for (int i = 0; i < 20; ++i)
        if ((t == 0 ? *store : *other).AddUser((t == 0 ? "Name" : "NAME") + std::to_string(i), "h") ==
            Store::AddResult::Added)
          ++added;
    });
  for (auto& r : registrants) r.join();
  EXPECT_EQ(added, 20);
}

// A write that did not reach the database is reported as failed, and what
// it would have taken stays free.
TEST_P(StoreEngines, AWriteThatDidNotHappenIsAFailure) {
  const Store::User alice = Add("Alice");
  std::function<void()> restore;
  if (GetParam() == Engine::Sqlite) {
    // A full disk: every write of this process fails (EFBIG) until restored.
    signal(SIGXFSZ, SIG_IGN);
    rlimit was{};
    getrlimit(RLIMIT_FSIZE, &was);
    rlimit none = was;
    none.rlim_cur = 0;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &none), 0);
    restore = [was] { setrlimit(RLIMIT_FSIZE, &was); };
  } else {
    // A commit refused by the database: a deferred check that fails at COMMIT.
    ASSERT_TRUE(db->Exec("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS"
                         " $$ BEGIN RAISE EXCEPTION 'no space left'; END $$;"
                         "CREATE CONSTRAINT TRIGGER users_refuse AFTER INSERT ON users DEFERRABLE INITIALLY DEFERRED"
                         " FOR EACH ROW EXECUTE FUNCTION refuse();"
                         "CREATE CONSTRAINT TRIGGER records_refuse AFTER INSERT OR UPDATE ON records DEFERRABLE"
                         " INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION refuse();"));
    restore = [this] { db->Exec("DROP TRIGGER users_refuse ON users; DROP TRIGGER records_refuse ON records"); };
  }
  const Store::AddResult added = store->AddUser("Bobby", "h");
  const Store::PutResult put = Put(alice, 10, "Alice");
  restore();
  EXPECT_EQ(added, Store::AddResult::Failed);
  EXPECT_EQ(put, Store::PutResult::Failed);
  EXPECT_FALSE(store->FindUser("Bobby").has_value());
  EXPECT_EQ(store->RecordCount(), 0);
  // The store goes on once the cause is gone.
  EXPECT_EQ(store->AddUser("Bobby", "h"), Store::AddResult::Added);
  EXPECT_EQ(Put(alice, 10, "Alice"), Store::PutResult::Stored);
}

// A connection the database ends inside a transaction fails the rest of
// it; it is not quietly replaced by a new one that would run the remaining
// statements outside the transaction and "commit" them.
TEST_P(StoreEngines, ALostConnectionEndsItsTransaction) {
  if (GetParam() == Engine::Sqlite) GTEST_SKIP() << "an SQLite file has no connection to lose";
  std::string error;
  std::unique_ptr<server::SqlDb> sql = server::OpenPostgres(db->where, error);
  ASSERT_TRUE(sql) << error;
  server::SqlConn& c = sql->Take();
  ASSERT_TRUE(c.Begin(error)) << error;
  ASSERT_TRUE(c.Run("INSERT INTO tw_meta VALUES ('probe1', 1)", {}, nullptr, error)) << error;
  ASSERT_TRUE(db->Exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity"
                       " WHERE state = 'idle in transaction' AND datname = current_database()"));
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // past the pause between reconnections
  EXPECT_FALSE(c.Run("INSERT INTO tw_meta VALUES ('probe2', 1)", {}, nullptr, error));
  EXPECT_FALSE(c.Run("INSERT INTO tw_meta VALUES ('probe3', 1)", {}, nullptr, error));
  EXPECT_FALSE(c.Commit(error));
  server::SqlResult probes;
  EXPECT_TRUE(c.Run("SELECT COUNT(*) FROM tw_meta WHERE key LIKE 'probe%'", {}, &probes, error)) << error;
  sql->Give(c);
  ASSERT_EQ(probes.rows.size(), 1u);
  EXPECT_EQ(probes.rows[0][0], "0");
}

TEST_P(StoreEngines, ANewerLayoutIsRefusedAndLeftAsItIs) {
  Add("Alice");
  store.reset();
  const bool sqlite = GetParam() == Engine::Sqlite;
  struct Case {
    const char* what;
    std::string change, expected;
  } const cases[] = {
      {"layout", sqlite ? "PRAGMA user_version = 99" : "UPDATE tw_meta SET value = 99 WHERE key = 'layout'",
       "layout 99 is newer"},
      {"name keys", "UPDATE tw_meta SET value = 99 WHERE key = 'name_key_version'", "name key 99"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(db->Exec(c.change)) << c.what;
    Store s;
    std::string error;
    EXPECT_FALSE(s.Open(db->where, error)) << c.what;
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    EXPECT_NE(error.find("left as it is"), std::string::npos) << error;
    ASSERT_TRUE(db->Exec(sqlite ? "PRAGMA user_version = 3; UPDATE tw_meta SET value = 1"
                                : "UPDATE tw_meta SET value = 1"));
  }
  store = db->Open();
  EXPECT_TRUE(store->FindUser("Alice").has_value());  // nothing was lost
}

// Keys stored by an older NameKey rule are computed again at start. Accounts
// whose names come to share a key both go on working; nobody can take a new
// name like theirs, and neither shows records under the other's name.
TEST_P(StoreEngines, NameKeysOfAnOlderRuleAreComputedAgain) {
  const Store::User first = Add("Alice");
  Add("Bobby");
  ASSERT_EQ(Put(first, 5, "Ace"), Store::PutResult::Stored);
  store.reset();
  // As an older rule might have left them: Bobby's key made "alice" by hand
  // stands for two names that the newer rule folds together.
  ASSERT_TRUE(db->Exec("UPDATE users SET name_key = 'old-' || name; UPDATE display_names SET key = 'old';"
                       "UPDATE users SET name = 'ALICE' WHERE name = 'Bobby';"
                       "UPDATE tw_meta SET value = 0 WHERE key = 'name_key_version'"));
  store = db->Open();
  ASSERT_TRUE(store->FindUser("Alice").has_value());
  ASSERT_TRUE(store->FindUser("ALICE").has_value());
  EXPECT_EQ(store->AddUser("alice", "h"), Store::AddResult::Taken);
  EXPECT_EQ(store->AddUser("ace", "h"), Store::AddResult::Taken);  // the display name's key, computed again
  std::string shown;
  EXPECT_EQ(Put(*store->FindUser("ALICE"), 9, "Alice", &shown), Store::PutResult::Stored);
  EXPECT_EQ(shown, "ALICE");
  EXPECT_EQ(Put(*store->FindUser("Alice"), 8, "Ace", &shown), Store::PutResult::Stored);
  EXPECT_EQ(shown, "Ace");
}

TEST_P(StoreEngines, AnSqliteDatabaseMovesInWhole) {
  Db source(Engine::Sqlite, "import_source");
  {
    std::unique_ptr<Store> s = source.Open();
    ASSERT_EQ(s->AddUser("Alice", "hash-a"), Store::AddResult::Added);
    ASSERT_EQ(s->AddUser("Zo\xEB", "hash-z"), Store::AddResult::Added);
    std::string shown, error;
    ASSERT_EQ(s->PutRecord(269, 2, *s->FindUser("Alice"), Record(300, "Ace"), 3, shown), Store::PutResult::Stored);
    ASSERT_EQ(s->PutRecord(269, 1, *s->FindUser("Zo\xEB"), Record(40, "Zo\xEB"), 3, shown), Store::PutResult::Stored);
    ASSERT_TRUE(s->SetBanned("Zo\xEB", true, error));
  }
  Store from;
  std::string error;
  ASSERT_TRUE(from.Open(source.where, error)) << error;
  ASSERT_TRUE(store->Import(from, error)) << error;
  EXPECT_EQ(store->RecordCount(), 2);
  EXPECT_EQ(store->FindUser("Alice")->hash, "hash-a");
  EXPECT_TRUE(store->FindUser("Zo\xEB")->banned);
  EXPECT_EQ(Best(), "300 Ace;");
  EXPECT_EQ(store->AddUser("ACE", "h"), Store::AddResult::Taken);  // the display name came along
  EXPECT_FALSE(store->Import(from, error));                        // never into a database with accounts
  EXPECT_NE(error.find("empty"), std::string::npos) << error;
  EXPECT_EQ(store->RecordCount(), 2);
}

TEST_P(StoreEngines, BackupIsTheEnginesOwn) {
  Add("Alice");
  const std::string copy = ::testing::TempDir() + "store_backup_" + std::to_string(getpid());
  std::string error;
  ASSERT_TRUE(store->Backup(copy, error)) << error;
  std::ifstream in(copy, std::ios::binary);
  std::string head(5, '\0');
  in.read(head.data(), 5);
  EXPECT_EQ(head, GetParam() == Engine::Sqlite ? "SQLit" : "PGDMP");  // pg_dump's custom format
  std::remove(copy.c_str());
}

INSTANTIATE_TEST_SUITE_P(Engines, StoreEngines, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         [](const ::testing::TestParamInfo<Engine>& i) {
                           return std::string(i.param == Engine::Sqlite ? "SQLite" : "PostgreSQL");
                         });

// Database URLs are shown without their password, and libpq's messages that
// quote a malformed URL lose it too.
TEST(StoreUrls, ThePasswordIsNeverShown) {
  struct Case {
    std::string url, shown;
  } const cases[] = {
      {"postgresql://thornwick:pw-1@db.example.org:5432/scores", "postgresql://thornwick:***@db.example.org:5432/scores"},
      {"postgres://thornwick:p@ss@db/scores", "postgres://thornwick:***@db/scores"},
      {"postgresql://db/scores?user=thornwick&password=pw-2&sslmode=require",
       "postgresql://db/scores?user=thornwick&password=***&sslmode=require"},
      {"postgresql://thornwick@db/scores", "postgresql://thornwick@db/scores"},
      {"scores.db", "scores.db"},
  };
  for (const Case& c : cases) EXPECT_EQ(server::RedactUrl(c.url), c.shown) << c.url;
  const std::string bad = "postgresql://thornwick:se%ZZcret@db/scores";
  server::Store store;
  std::string error;
  EXPECT_FALSE(store.Open(bad, error));
  EXPECT_NE(error.find("malformed"), std::string::npos) << error;
  EXPECT_EQ(error.find("cret"), std::string::npos) << error;
}
