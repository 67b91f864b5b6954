// SQLite storage: one connection behind a mutex, prepared statements, WAL so
// that readers of a busy database never wait long. Layout 2: accounts by id,
// display names bound to accounts, records keyed by (week, table, account).
#include "server/store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "media/base/mstring.h"

namespace server {

namespace {

constexpr int kLayout = 2;  // PRAGMA user_version of the current layout

// A prepared statement freed with its scope. Text binds and reads are UTF-8.
class Stmt {
 public:
  Stmt(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &s_, nullptr); }
  ~Stmt() { sqlite3_finalize(s_); }
  bool ok() const { return s_ != nullptr; }
  Stmt& Bind(int i, const std::string& utf8) {
    sqlite3_bind_text(s_, i, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Stmt& Bind(int i, int64_t v) {
    sqlite3_bind_int64(s_, i, v);
    return *this;
  }
  int Step() { return sqlite3_step(s_); }
  int64_t Int(int col) { return sqlite3_column_int64(s_, col); }
  std::string Text(int col) {
    const unsigned char* p = sqlite3_column_text(s_, col);
    const int n = sqlite3_column_bytes(s_, col);
    return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
  }
  // A UTF-8 column read back as Latin-1 (characters beyond it become "?").
  std::string Name(int col) {
    const std::string utf8 = Text(col);
    std::string out;
    if (Utf8ToLatin1(utf8, out)) return out;
    out.clear();
    for (const char c : utf8)
      if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) out.push_back(static_cast<unsigned char>(c) < 0x80 ? c : '?');
    return out;
  }

 private:
  sqlite3_stmt* s_ = nullptr;
};

std::string JoinBest(const scores::Scores& r) {
  std::string t;
  for (int i = 1; i <= 30; ++i) {
    if (i > 1) t += "|";
    t += std::to_string(r.Best[static_cast<size_t>(i)]);
  }
  return t;
}

void SplitBest(const std::string& text, scores::Scores& r) {
  size_t at = 0;
  for (int i = 1; i <= 30 && at <= text.size(); ++i) {
    const size_t bar = text.find('|', at);
    const std::string f = text.substr(at, bar == std::string::npos ? std::string::npos : bar - at);
    r.Best[static_cast<size_t>(i)] = static_cast<int32_t>(std::strtol(f.c_str(), nullptr, 10));
    if (bar == std::string::npos) break;
    at = bar + 1;
  }
}

// A record from the columns score, name, badges, stamp, level, mode, flags,
// quit, best, starting at column first.
scores::Scores ReadRecord(Stmt& s, int first) {
  scores::Scores r;
  r.Score = s.Int(first);
  r.Name = s.Name(first + 1);
  r.Badges = static_cast<int32_t>(s.Int(first + 2));
  r.Timestamp = s.Int(first + 3);
  r.Level = static_cast<int32_t>(s.Int(first + 4));
  r.GameMode = static_cast<int32_t>(s.Int(first + 5));
  r.GameFlags = static_cast<int32_t>(s.Int(first + 6));
  r.Quit = static_cast<int32_t>(s.Int(first + 7));
  SplitBest(s.Text(first + 8), r);
  return r;
}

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
    " key TEXT PRIMARY KEY, user INTEGER NOT NULL REFERENCES users (id) ON DELETE CASCADE);"
    "CREATE INDEX IF NOT EXISTS display_names_user ON display_names (user);"
    "CREATE TABLE IF NOT EXISTS records ("
    " week INTEGER NOT NULL, tbl INTEGER NOT NULL, user INTEGER NOT NULL REFERENCES users (id) ON DELETE CASCADE,"
    " name TEXT NOT NULL, score INTEGER NOT NULL, badges INTEGER NOT NULL, stamp INTEGER NOT NULL,"
    " level INTEGER NOT NULL, mode INTEGER NOT NULL, flags INTEGER NOT NULL, quit INTEGER NOT NULL,"
    " best TEXT NOT NULL, PRIMARY KEY (week, tbl, user));"
    "CREATE INDEX IF NOT EXISTS records_rank ON records (week, tbl, score DESC, stamp);";

// The first layout: names as Latin-1 blobs, records keyed by the record's
// name. Each account keeps its best record per table; its names become text.
const char* const kFromLayout0 =
    "ALTER TABLE users RENAME TO users_v0;"
    "ALTER TABLE records RENAME TO records_v0;"
    "DROP INDEX IF EXISTS records_rank;";
const char* const kFillFromLayout0 =
    "INSERT INTO users (name, name_key, hash, created)"
    " SELECT tw_text(name), tw_key(tw_text(name)), hash, created FROM users_v0 ORDER BY created, rowid;"
    "INSERT INTO records (week, tbl, user, name, score, badges, stamp, level, mode, flags, quit, best)"
    " SELECT week, tbl, uid, tw_text(name), score, badges, stamp, level, mode, flags, quit, best FROM ("
    "  SELECT r.*, u.id AS uid, ROW_NUMBER() OVER ("
    "   PARTITION BY r.week, r.tbl, u.id ORDER BY r.score DESC, r.stamp ASC) AS rn"
    "  FROM records_v0 r JOIN users u ON u.name = tw_text(r.user)) WHERE rn = 1;"
    "DROP TABLE records_v0;"
    "DROP TABLE users_v0;";

}  // namespace

// ---- opening ----------------------------------------------------------------

Store::~Store() {
  if (db_) sqlite3_close(db_);
}

bool Store::Exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

bool Store::Open(const std::string& path, std::string& error) {
  if (path != ":memory:") {
    // Created for the owner only; an older, wider-open file is narrowed.
    // SQLite gives its -wal and -shm files the database file's mode.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
      error = "cannot open or create the file";
      return false;
    }
    struct stat st {};
    if (fstat(fd, &st) == 0 && (st.st_mode & 077) != 0 && st.st_uid == geteuid()) fchmod(fd, st.st_mode & 0700);
    ::close(fd);
  }
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    error = db_ ? sqlite3_errmsg(db_) : "cannot open database";
    return false;
  }
  // Only worker threads and the admin commands touch the database, so a
  // short wait for another process's write is harmless; it is kept short so
  // that a stop is never held up for long.
  sqlite3_busy_timeout(db_, 1000);
  sqlite3_create_function(db_, "tw_text", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, &SqlText, nullptr, nullptr);
  sqlite3_create_function(db_, "tw_key", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, &SqlKey, nullptr, nullptr);
  if (!Exec("PRAGMA journal_mode=WAL") || !Exec("PRAGMA synchronous=NORMAL") || !Exec("PRAGMA foreign_keys=ON")) {
    error = sqlite3_errmsg(db_);
    return false;
  }
  return Migrate(error);
}

bool Store::Migrate(std::string& error) {
  int64_t layout = 0;
  bool hasUsers = false;
  {
    Stmt v(db_, "PRAGMA user_version");
    if (v.ok() && v.Step() == SQLITE_ROW) layout = v.Int(0);
    Stmt t(db_, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'users'");
    hasUsers = t.ok() && t.Step() == SQLITE_ROW;
  }
  if (layout > kLayout) {
    error = "database layout " + std::to_string(layout) + " is newer than this program (" + std::to_string(kLayout) + ")";
    return false;
  }
  if (layout == kLayout) return Exec(kSchema) || (error = sqlite3_errmsg(db_), false);
  const bool fromLayout0 = layout == 0 && hasUsers;
  bool ok = Exec("BEGIN IMMEDIATE");
  if (ok && fromLayout0) ok = Exec(kFromLayout0);
  ok = ok && Exec(kSchema);
  if (ok && fromLayout0) ok = Exec(kFillFromLayout0);
  ok = ok && Exec(("PRAGMA user_version = " + std::to_string(kLayout)).c_str());
  if (ok) ok = Exec("COMMIT");
  if (!ok) {
    error = std::string("cannot bring the database up to date: ") + sqlite3_errmsg(db_);
    Exec("ROLLBACK");
  }
  return ok;
}

int64_t Store::DataVersion() {
  std::lock_guard<std::mutex> lock(m_);
  Stmt s(db_, "PRAGMA data_version");
  return s.ok() && s.Step() == SQLITE_ROW ? s.Int(0) : -1;
}

// ---- accounts ---------------------------------------------------------------

std::optional<Store::User> Store::FindUser(const std::string& name) {
  std::lock_guard<std::mutex> lock(m_);
  Stmt s(db_, "SELECT id, name, hash, banned FROM users WHERE name = ?");
  if (!s.ok()) return std::nullopt;
  s.Bind(1, Latin1ToUtf8(name));
  if (s.Step() != SQLITE_ROW) return std::nullopt;
  return User{s.Int(0), s.Name(1), s.Text(2), s.Int(3) != 0};
}

std::optional<std::string> Store::UserHash(const std::string& name) {
  const std::optional<User> u = FindUser(name);
  if (!u) return std::nullopt;
  return u->hash;
}

Store::AddResult Store::AddUser(const std::string& name, const std::string& hash) {
  std::lock_guard<std::mutex> lock(m_);
  const std::string key = Latin1ToUtf8(NameKey(name));
  if (!Exec("BEGIN IMMEDIATE")) return AddResult::Failed;
  AddResult result = AddResult::Failed;
  {
    Stmt taken(db_,
               "SELECT 1 FROM users WHERE name_key = ?1 OR name = ?2"
               " UNION ALL SELECT 1 FROM display_names WHERE key = ?1");
    Stmt add(db_, "INSERT INTO users (name, name_key, hash, created) VALUES (?, ?, ?, strftime('%s','now'))");
    if (taken.ok() && add.ok()) {
      taken.Bind(1, key).Bind(2, Latin1ToUtf8(name));
      const int rc = taken.Step();
      if (rc == SQLITE_ROW) {
        result = AddResult::Taken;
      } else if (rc == SQLITE_DONE) {
        add.Bind(1, Latin1ToUtf8(name)).Bind(2, key).Bind(3, hash);
        if (add.Step() == SQLITE_DONE) result = AddResult::Added;
      }
    }
  }
  Exec(result == AddResult::Added ? "COMMIT" : "ROLLBACK");
  return result;
}

// ---- records ----------------------------------------------------------------

Store::PutResult Store::PutRecord(int week, int64_t table, const User& user, const scores::Scores& r,
                                  int maxDisplayNames, std::string& shownName) {
  std::lock_guard<std::mutex> lock(m_);
  if (!Exec("BEGIN IMMEDIATE")) return PutResult::Failed;
  PutResult result = PutResult::Failed;
  do {
    // Which name the record is shown under.
    shownName = user.name;
    const std::string key = NameKey(r.Name);
    if (key == NameKey(user.name)) {
      shownName = r.Name;
    } else {
      Stmt account(db_, "SELECT 1 FROM users WHERE name_key = ?");
      Stmt bound(db_, "SELECT user FROM display_names WHERE key = ?");
      Stmt count(db_, "SELECT COUNT(*) FROM display_names WHERE user = ?");
      Stmt bind(db_, "INSERT INTO display_names (key, user) VALUES (?, ?)");
      if (!account.ok() || !bound.ok() || !count.ok() || !bind.ok()) break;
      account.Bind(1, Latin1ToUtf8(key));
      bound.Bind(1, Latin1ToUtf8(key));
      if (account.Step() == SQLITE_ROW) {
        // another account's name: shown under this account's own
      } else if (bound.Step() == SQLITE_ROW) {
        if (bound.Int(0) == user.id) shownName = r.Name;
      } else {
        count.Bind(1, user.id);
        if (count.Step() != SQLITE_ROW) break;
        if (count.Int(0) < maxDisplayNames) {
          bind.Bind(1, Latin1ToUtf8(key)).Bind(2, user.id);
          if (bind.Step() != SQLITE_DONE) break;
          shownName = r.Name;
        }
      }
    }
    // Insert, or replace only a lower score of the same account.
    Stmt s(db_,
           "INSERT INTO records (week, tbl, user, name, score, badges, stamp, level, mode, flags, quit, best)"
           " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
           " ON CONFLICT (week, tbl, user) DO UPDATE SET name = excluded.name, score = excluded.score,"
           " badges = excluded.badges, stamp = excluded.stamp, level = excluded.level, mode = excluded.mode,"
           " flags = excluded.flags, quit = excluded.quit, best = excluded.best"
           " WHERE excluded.score > records.score");
    if (!s.ok()) break;
    s.Bind(1, int64_t{week}).Bind(2, table).Bind(3, user.id).Bind(4, Latin1ToUtf8(shownName)).Bind(5, r.Score);
    s.Bind(6, int64_t{r.Badges}).Bind(7, r.Timestamp).Bind(8, int64_t{r.Level}).Bind(9, int64_t{r.GameMode});
    s.Bind(10, int64_t{r.GameFlags}).Bind(11, int64_t{r.Quit}).Bind(12, JoinBest(r));
    if (s.Step() != SQLITE_DONE) break;
    result = sqlite3_changes(db_) == 1 ? PutResult::Stored : PutResult::KeptBetter;
  } while (false);
  if (result == PutResult::Failed || !Exec("COMMIT")) {
    Exec("ROLLBACK");
    return PutResult::Failed;
  }
  return result;
}

std::vector<scores::Scores> Store::BestRecords(int week, int64_t table, int limit) {
  std::lock_guard<std::mutex> lock(m_);
  std::vector<scores::Scores> out;
  Stmt s(db_,
         "SELECT r.score, r.name, r.badges, r.stamp, r.level, r.mode, r.flags, r.quit, r.best"
         " FROM records r JOIN users u ON u.id = r.user"
         " WHERE r.week = ? AND r.tbl = ? AND u.banned = 0 ORDER BY r.score DESC, r.stamp ASC, r.user ASC LIMIT ?");
  if (!s.ok()) return out;
  s.Bind(1, int64_t{week}).Bind(2, table).Bind(3, int64_t{limit});
  while (s.Step() == SQLITE_ROW) {
    out.push_back(ReadRecord(s, 0));
  }
  return out;
}

std::vector<std::pair<int, int64_t>> Store::Tables() {
  std::lock_guard<std::mutex> lock(m_);
  std::vector<std::pair<int, int64_t>> out;
  Stmt s(db_, "SELECT DISTINCT r.week, r.tbl FROM records r JOIN users u ON u.id = r.user WHERE u.banned = 0");
  while (s.ok() && s.Step() == SQLITE_ROW) out.emplace_back(static_cast<int>(s.Int(0)), s.Int(1));
  return out;
}

int64_t Store::RecordCount() {
  std::lock_guard<std::mutex> lock(m_);
  Stmt s(db_, "SELECT COUNT(*) FROM records");
  return s.ok() && s.Step() == SQLITE_ROW ? s.Int(0) : 0;
}

// ---- administration ---------------------------------------------------------

std::vector<Store::TableInfo> Store::ListTables() {
  std::lock_guard<std::mutex> lock(m_);
  std::vector<TableInfo> out;
  Stmt s(db_, "SELECT week, tbl, COUNT(*), MAX(score) FROM records GROUP BY week, tbl ORDER BY week, tbl");
  while (s.ok() && s.Step() == SQLITE_ROW) out.push_back({static_cast<int>(s.Int(0)), s.Int(1), s.Int(2), s.Int(3)});
  return out;
}

std::vector<Store::RecordInfo> Store::ListRecords(int week, int64_t table) {
  std::lock_guard<std::mutex> lock(m_);
  std::vector<RecordInfo> out;
  Stmt s(db_,
         "SELECT u.name, u.banned, r.score, r.name, r.badges, r.stamp, r.level, r.mode, r.flags, r.quit, r.best"
         " FROM records r JOIN users u ON u.id = r.user WHERE r.week = ? AND r.tbl = ?"
         " ORDER BY r.score DESC, r.stamp ASC, r.user ASC");
  if (!s.ok()) return out;
  s.Bind(1, int64_t{week}).Bind(2, table);
  while (s.Step() == SQLITE_ROW) {
    out.push_back({s.Name(0), s.Int(1) != 0, ReadRecord(s, 2)});
  }
  return out;
}

std::vector<Store::UserInfo> Store::ListUsers() {
  std::lock_guard<std::mutex> lock(m_);
  std::vector<UserInfo> out;
  Stmt s(db_,
         "SELECT name, created, banned, (SELECT COUNT(*) FROM records r WHERE r.user = users.id)"
         " FROM users ORDER BY name_key, name");
  while (s.ok() && s.Step() == SQLITE_ROW) out.push_back({s.Name(0), s.Int(1), s.Int(2) != 0, s.Int(3)});
  return out;
}

bool Store::DeleteRecord(int week, int64_t table, const std::string& account, std::string& error) {
  std::lock_guard<std::mutex> lock(m_);
  Stmt s(db_, "DELETE FROM records WHERE week = ? AND tbl = ? AND user = (SELECT id FROM users WHERE name = ?)");
  if (!s.ok()) return (error = sqlite3_errmsg(db_), false);
  s.Bind(1, int64_t{week}).Bind(2, table).Bind(3, Latin1ToUtf8(account));
  if (s.Step() != SQLITE_DONE) return (error = sqlite3_errmsg(db_), false);
  if (sqlite3_changes(db_) == 0) return (error = "no record of that account in that table", false);
  return true;
}

bool Store::RenameUser(const std::string& from, const std::string& to, std::string& error) {
  std::lock_guard<std::mutex> lock(m_);
  if (!Exec("BEGIN IMMEDIATE")) return (error = sqlite3_errmsg(db_), false);
  bool ok = false;
  do {
    Stmt find(db_, "SELECT id FROM users WHERE name = ?");
    find.Bind(1, Latin1ToUtf8(from));
    if (!find.ok() || find.Step() != SQLITE_ROW) {
      error = "no such user";
      break;
    }
    const int64_t id = find.Int(0);
    const std::string key = Latin1ToUtf8(NameKey(to));
    Stmt taken(db_,
               "SELECT 1 FROM users WHERE (name_key = ?1 OR name = ?3) AND id != ?2"
               " UNION ALL SELECT 1 FROM display_names WHERE key = ?1 AND user != ?2");
    taken.Bind(1, key).Bind(2, id).Bind(3, Latin1ToUtf8(to));
    if (!taken.ok() || taken.Step() != SQLITE_DONE) {
      error = "that name, or one like it, belongs to another account";
      break;
    }
    Stmt user(db_, "UPDATE users SET name = ?, name_key = ? WHERE id = ?");
    Stmt records(db_, "UPDATE records SET name = ? WHERE user = ?");
    Stmt names(db_, "DELETE FROM display_names WHERE user = ?");
    if (!user.ok() || !records.ok() || !names.ok()) break;
    user.Bind(1, Latin1ToUtf8(to)).Bind(2, key).Bind(3, id);
    records.Bind(1, Latin1ToUtf8(to)).Bind(2, id);
    names.Bind(1, id);
    ok = user.Step() == SQLITE_DONE && records.Step() == SQLITE_DONE && names.Step() == SQLITE_DONE;
  } while (false);
  if (ok && Exec("COMMIT")) return true;
  if (error.empty()) error = sqlite3_errmsg(db_);
  Exec("ROLLBACK");
  return false;
}

bool Store::UpdateUser(const char* sql, const std::string& value, const std::string& name, std::string& error) {
  std::lock_guard<std::mutex> lock(m_);
  Stmt s(db_, sql);
  if (!s.ok()) return (error = sqlite3_errmsg(db_), false);
  s.Bind(1, value).Bind(2, Latin1ToUtf8(name));
  if (s.Step() != SQLITE_DONE) return (error = sqlite3_errmsg(db_), false);
  if (sqlite3_changes(db_) == 0) return (error = "no such user", false);
  return true;
}

bool Store::SetBanned(const std::string& name, bool banned, std::string& error) {
  return UpdateUser("UPDATE users SET banned = CAST(? AS INTEGER) WHERE name = ?", banned ? "1" : "0", name, error);
}

bool Store::SetHash(const std::string& name, const std::string& hash, std::string& error) {
  return UpdateUser("UPDATE users SET hash = ? WHERE name = ?", hash, name, error);
}

bool Store::Backup(const std::string& path, std::string& error) {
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
    sqlite3_backup* b = sqlite3_backup_init(dest, "main", db_, "main");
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

}  // namespace server
