// SQLite under the store: one connection behind a mutex, WAL so that readers
// of a busy file never wait long, and the layouts of the file's history
// brought up to date (PRAGMA user_version). Layout 3: accounts by id, display
// names bound to accounts with the name they were bound as, records keyed by
// (week, table, account), and tw_meta for the name keys' version.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>

#include "server/names.h"
#include "server/sql.h"

namespace server {

namespace {

constexpr int kLayout = 3;  // PRAGMA user_version of the current layout

// SQL functions for bringing old layouts up to date: tw_text(blob) reads
// Latin-1 bytes as text, tw_key(text) is NameKey of a UTF-8 name.
void SqlText(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const void* p = sqlite3_value_blob(argv[0]);
  const int n = sqlite3_value_bytes(argv[0]);
  const std::string utf8 = Latin1ToUtf8(p ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : "");
  sqlite3_result_text(ctx, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

void SqlKey(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const unsigned char* p = sqlite3_value_text(argv[0]);
  std::string latin1;
  if (!Utf8ToLatin1(p ? reinterpret_cast<const char*>(p) : "", latin1)) latin1 = p ? reinterpret_cast<const char*>(p) : "";
  const std::string key = Latin1ToUtf8(NameKey(latin1));
  sqlite3_result_text(ctx, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
}

const char* const kSchema =
    "CREATE TABLE IF NOT EXISTS users ("
    " id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, name_key TEXT NOT NULL,"
    " hash TEXT NOT NULL, created INTEGER NOT NULL, banned INTEGER NOT NULL DEFAULT 0);"
    "CREATE INDEX IF NOT EXISTS users_key ON users (name_key);"
    "CREATE TABLE IF NOT EXISTS display_names ("
    " key TEXT PRIMARY KEY, user_id INTEGER NOT NULL REFERENCES users (id) ON DELETE CASCADE,"
    " name TEXT NOT NULL DEFAULT '');"
    "CREATE INDEX IF NOT EXISTS display_names_user ON display_names (user_id);"
    "CREATE TABLE IF NOT EXISTS records ("
    " week INTEGER NOT NULL, tbl INTEGER NOT NULL,"
    " user_id INTEGER NOT NULL REFERENCES users (id) ON DELETE CASCADE,"
    " name TEXT NOT NULL, score INTEGER NOT NULL, badges INTEGER NOT NULL, stamp INTEGER NOT NULL,"
    " level INTEGER NOT NULL, mode INTEGER NOT NULL, flags INTEGER NOT NULL, quit INTEGER NOT NULL,"
    " best TEXT NOT NULL, PRIMARY KEY (week, tbl, user_id));"
    "CREATE INDEX IF NOT EXISTS records_rank ON records (week, tbl, score DESC, stamp);"
    "CREATE TABLE IF NOT EXISTS tw_meta (key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
    "INSERT INTO tw_meta VALUES ('name_key_version', 0) ON CONFLICT DO NOTHING;";

// The first layout: names as Latin-1 blobs, records keyed by the record's
// name. Each account keeps its best record per table; its names become text.
const char* const kFromLayout0 =
    "ALTER TABLE users RENAME TO users_v0;"
    "ALTER TABLE records RENAME TO records_v0;"
    "DROP INDEX IF EXISTS records_rank;";
const char* const kFillFromLayout0 =
    "INSERT INTO users (name, name_key, hash, created)"
    " SELECT tw_text(name), tw_key(tw_text(name)), hash, created FROM users_v0 ORDER BY created, rowid;"
    "INSERT INTO records (week, tbl, user_id, name, score, badges, stamp, level, mode, flags, quit, best)"
    " SELECT week, tbl, uid, tw_text(name), score, badges, stamp, level, mode, flags, quit, best FROM ("
    "  SELECT r.*, u.id AS uid, ROW_NUMBER() OVER ("
    "   PARTITION BY r.week, r.tbl, u.id ORDER BY r.score DESC, r.stamp ASC) AS rn"
    "  FROM records_v0 r JOIN users u ON u.name = tw_text(r.user)) WHERE rn = 1;"
    "DROP TABLE records_v0;"
    "DROP TABLE users_v0;";
// Layout 2 named the account column "user" (a reserved word elsewhere) and
// kept only the key of a display name.
const char* const kFromLayout2 =
    "ALTER TABLE records RENAME COLUMN user TO user_id;"
    "ALTER TABLE display_names RENAME COLUMN user TO user_id;"
    "ALTER TABLE display_names ADD COLUMN name TEXT NOT NULL DEFAULT '';"
    "UPDATE display_names SET name = key;";

class SqliteConn final : public SqlConn {
 public:
  explicit SqliteConn(sqlite3* db) : db_(db) {}
  ~SqliteConn() override { sqlite3_close(db_); }

  bool Run(const char* sql, const std::vector<SqlValue>& params, SqlResult* out, std::string& error) override {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) != SQLITE_OK) return Fail(error);
    for (size_t i = 0; i < params.size(); ++i) {
      const int at = sqlite3_bind_parameter_index(s, ("$" + std::to_string(i + 1)).c_str());
      if (at == 0) continue;
      if (const auto* n = std::get_if<int64_t>(&params[i])) {
        sqlite3_bind_int64(s, at, *n);
      } else {
        const std::string& t = std::get<std::string>(params[i]);
        sqlite3_bind_text(s, at, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
      }
    }
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
      if (!out) continue;
      std::vector<std::string>& row = out->rows.emplace_back();
      for (int c = 0; c < sqlite3_column_count(s); ++c) {
        const unsigned char* p = sqlite3_column_text(s, c);
        row.emplace_back(p ? reinterpret_cast<const char*>(p) : "", static_cast<size_t>(sqlite3_column_bytes(s, c)));
      }
    }
    sqlite3_finalize(s);
    if (rc != SQLITE_DONE) return Fail(error);
    if (out) out->changed = sqlite3_changes(db_);
    return true;
  }
  bool Begin(std::string& error) override { return Exec("BEGIN IMMEDIATE") || Fail(error); }
  bool Commit(std::string& error) override {
    if (Exec("COMMIT")) return true;
    Fail(error);
    // A failed COMMIT may leave the transaction open (a busy file): end it.
    if (!sqlite3_get_autocommit(db_)) Exec("ROLLBACK");
    return false;
  }
  void Rollback() override { Exec("ROLLBACK"); }
  // BEGIN IMMEDIATE already holds the file's one write lock.
  bool LockKey(const std::string&, std::string&) override { return true; }

  bool Exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
  bool Fail(std::string& error) {
    error = sqlite3_errmsg(db_);
    return false;
  }
  int64_t Pragma(const char* sql) {
    SqlResult r;
    std::string error;
    return Run(sql, {}, &r, error) && !r.rows.empty() ? std::stoll(r.rows[0][0]) : -1;
  }
  sqlite3* db_;
};

class SqliteDb final : public SqlDb {
 public:
  explicit SqliteDb(sqlite3* db) : conn_(db) {}
  SqlConn& Take() override {
    m_.lock();
    return conn_;
  }
  void Give(SqlConn&) override { m_.unlock(); }
  int64_t DataVersion() override {
    std::lock_guard<std::mutex> lock(m_);
    return conn_.Pragma("PRAGMA data_version");
  }
  bool Backup(const std::string& path, std::string& error) override;
  const char* Engine() const override { return "SQLite"; }

  bool Migrate(std::string& error);
  SqliteConn conn_;
  std::mutex m_;  // one connection, used by one thread at a time
};

bool SqliteDb::Migrate(std::string& error) {
  const int64_t layout = conn_.Pragma("PRAGMA user_version");
  SqlResult t;
  const bool hasUsers =
      conn_.Run("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'users'", {}, &t, error) && !t.rows.empty();
  if (layout > kLayout) {
    error = "database layout " + std::to_string(layout) + " is newer than this program's (" +
            std::to_string(kLayout) + "); it is left as it is";
    return false;
  }
  if (layout == kLayout) return conn_.Exec(kSchema) || conn_.Fail(error);
  const bool fromLayout0 = layout == 0 && hasUsers;
  bool ok = conn_.Exec("BEGIN IMMEDIATE");
  if (ok && fromLayout0) ok = conn_.Exec(kFromLayout0);
  if (ok && layout == 2) ok = conn_.Exec(kFromLayout2);
  ok = ok && conn_.Exec(kSchema);
  if (ok && fromLayout0) ok = conn_.Exec(kFillFromLayout0);
  ok = ok && conn_.Exec(("PRAGMA user_version = " + std::to_string(kLayout)).c_str());
  if (ok) ok = conn_.Exec("COMMIT");
  if (!ok) {
    error = std::string("cannot bring the database up to date: ") + sqlite3_errmsg(conn_.db_);
    conn_.Exec("ROLLBACK");
  }
  return ok;
}

bool SqliteDb::Backup(const std::string& path, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return (error = "cannot create " + path, false);
  ::close(fd);
  sqlite3* dest = nullptr;
  if (sqlite3_open_v2(path.c_str(), &dest, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    error = dest ? sqlite3_errmsg(dest) : "cannot open " + path;
    sqlite3_close(dest);
    return false;
  }
  bool ok = false;
  {
    std::lock_guard<std::mutex> lock(m_);
    sqlite3_backup* b = sqlite3_backup_init(dest, "main", conn_.db_, "main");
    if (b) {
      // Whole copy in one step: the source is read under one snapshot, and
      // the server's writes (WAL) are not held up by it.
      const int rc = sqlite3_backup_step(b, -1);
      sqlite3_backup_finish(b);
      ok = rc == SQLITE_DONE;
    }
  }
  if (!ok) error = sqlite3_errmsg(dest);
  sqlite3_close(dest);
  return ok;
}

}  // namespace

std::unique_ptr<SqlDb> OpenSqlite(const std::string& path, std::string& error) {
  if (path != ":memory:") {
    // Created for the owner only; an older, wider-open file is narrowed.
    // SQLite gives its -wal and -shm files the database file's mode.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
      error = "cannot open or create the file";
      return nullptr;
    }
    struct stat st {};
    if (fstat(fd, &st) == 0 && (st.st_mode & 077) != 0 && st.st_uid == geteuid()) fchmod(fd, st.st_mode & 0700);
    ::close(fd);
  }
  sqlite3* raw = nullptr;
  const int rc =
      sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  auto db = std::make_unique<SqliteDb>(raw);  // closes raw on every path
  if (rc != SQLITE_OK) {
    error = raw ? sqlite3_errmsg(raw) : "cannot open database";
    return nullptr;
  }
  // Only worker threads and the admin commands touch the database, so a
  // short wait for another process's write is harmless; it is kept short so
  // that a stop is never held up for long.
  sqlite3_busy_timeout(raw, 1000);
  sqlite3_create_function(raw, "tw_text", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, &SqlText, nullptr, nullptr);
  sqlite3_create_function(raw, "tw_key", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, &SqlKey, nullptr, nullptr);
  if (!db->conn_.Exec("PRAGMA journal_mode=WAL") || !db->conn_.Exec("PRAGMA synchronous=NORMAL") ||
      !db->conn_.Exec("PRAGMA foreign_keys=ON")) {
    error = sqlite3_errmsg(raw);
    return nullptr;
  }
  if (!db->Migrate(error)) return nullptr;
  return db;
}

}  // namespace server
