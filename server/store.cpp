// SQLite storage: one connection behind a mutex, prepared statements, WAL so
// that readers of a busy database never wait long.
#include "server/store.h"

#include <sqlite3.h>

#include <cstdlib>

namespace server {

namespace {

// A prepared statement freed with its scope.
class Stmt {
 public:
  Stmt(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &s_, nullptr); }
  ~Stmt() { sqlite3_finalize(s_); }
  bool ok() const { return s_ != nullptr; }
  Stmt& Bind(int i, const std::string& v) {
    sqlite3_bind_blob(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Stmt& Bind(int i, int64_t v) {
    sqlite3_bind_int64(s_, i, v);
    return *this;
  }
  int Step() { return sqlite3_step(s_); }
  int64_t Int(int col) { return sqlite3_column_int64(s_, col); }
  std::string Text(int col) {
    const void* p = sqlite3_column_blob(s_, col);
    const int n = sqlite3_column_bytes(s_, col);
    return p ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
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

}  // namespace

Store::~Store() {
  if (db_) sqlite3_close(db_);
}

bool Store::Exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

bool Store::Open(const std::string& path, std::string& error) {
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    error = db_ ? sqlite3_errmsg(db_) : "cannot open database";
    return false;
  }
  sqlite3_busy_timeout(db_, 2000);
  const bool ok = Exec("PRAGMA journal_mode=WAL") && Exec("PRAGMA synchronous=NORMAL") &&
                  Exec("CREATE TABLE IF NOT EXISTS users ("
                       " name BLOB PRIMARY KEY, hash TEXT NOT NULL, created INTEGER NOT NULL)") &&
                  Exec("CREATE TABLE IF NOT EXISTS records ("
                       " week INTEGER NOT NULL, tbl INTEGER NOT NULL, name BLOB NOT NULL,"
                       " user BLOB NOT NULL, score INTEGER NOT NULL, badges INTEGER NOT NULL,"
                       " stamp INTEGER NOT NULL, level INTEGER NOT NULL, mode INTEGER NOT NULL,"
                       " flags INTEGER NOT NULL, quit INTEGER NOT NULL, best TEXT NOT NULL,"
                       " PRIMARY KEY (week, tbl, name))") &&
                  Exec("CREATE INDEX IF NOT EXISTS records_rank ON records (week, tbl, score DESC, stamp)");
  if (!ok) error = sqlite3_errmsg(db_);
  return ok;
}

std::optional<std::string> Store::UserHash(const std::string& name) {
  std::lock_guard<std::mutex> lock(m_);
  Stmt s(db_, "SELECT hash FROM users WHERE name = ?");
  if (!s.ok()) return std::nullopt;
  s.Bind(1, name);
  if (s.Step() != SQLITE_ROW) return std::nullopt;
  return s.Text(0);
}

bool Store::AddUser(const std::string& name, const std::string& hash) {
  std::lock_guard<std::mutex> lock(m_);
  Stmt s(db_, "INSERT OR IGNORE INTO users (name, hash, created) VALUES (?, ?, strftime('%s','now'))");
  if (!s.ok()) return false;
  s.Bind(1, name).Bind(2, hash);
  return s.Step() == SQLITE_DONE && sqlite3_changes(db_) == 1;
}

Store::PutResult Store::PutRecord(int week, int64_t table, const scores::Scores& r, const std::string& user) {
  std::lock_guard<std::mutex> lock(m_);
  // Insert, or replace only a lower score of the same name.
  Stmt s(db_,
         "INSERT INTO records (week, tbl, name, user, score, badges, stamp, level, mode, flags, quit, best)"
         " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
         " ON CONFLICT (week, tbl, name) DO UPDATE SET user = excluded.user, score = excluded.score,"
         " badges = excluded.badges, stamp = excluded.stamp, level = excluded.level, mode = excluded.mode,"
         " flags = excluded.flags, quit = excluded.quit, best = excluded.best"
         " WHERE excluded.score > records.score");
  if (!s.ok()) return PutResult::Failed;
  s.Bind(1, int64_t{week}).Bind(2, table).Bind(3, r.Name).Bind(4, user).Bind(5, r.Score).Bind(6, int64_t{r.Badges});
  s.Bind(7, r.Timestamp).Bind(8, int64_t{r.Level}).Bind(9, int64_t{r.GameMode}).Bind(10, int64_t{r.GameFlags});
  s.Bind(11, int64_t{r.Quit}).Bind(12, JoinBest(r));
  if (s.Step() != SQLITE_DONE) return PutResult::Failed;
  return sqlite3_changes(db_) == 1 ? PutResult::Stored : PutResult::KeptBetter;
}

std::vector<scores::Scores> Store::BestRecords(int week, int64_t table, int limit) {
  std::lock_guard<std::mutex> lock(m_);
  std::vector<scores::Scores> out;
  Stmt s(db_,
         "SELECT score, name, badges, stamp, level, mode, flags, quit, best FROM records"
         " WHERE week = ? AND tbl = ? ORDER BY score DESC, stamp ASC, name ASC LIMIT ?");
  if (!s.ok()) return out;
  s.Bind(1, int64_t{week}).Bind(2, table).Bind(3, int64_t{limit});
  while (s.Step() == SQLITE_ROW) {
    scores::Scores r;
    r.Score = s.Int(0);
    r.Name = s.Text(1);
    r.Badges = static_cast<int32_t>(s.Int(2));
    r.Timestamp = s.Int(3);
    r.Level = static_cast<int32_t>(s.Int(4));
    r.GameMode = static_cast<int32_t>(s.Int(5));
    r.GameFlags = static_cast<int32_t>(s.Int(6));
    r.Quit = static_cast<int32_t>(s.Int(7));
    SplitBest(s.Text(8), r);
    out.push_back(std::move(r));
  }
  return out;
}

std::vector<std::pair<int, int64_t>> Store::Tables() {
  std::lock_guard<std::mutex> lock(m_);
  std::vector<std::pair<int, int64_t>> out;
  Stmt s(db_, "SELECT DISTINCT week, tbl FROM records");
  while (s.ok() && s.Step() == SQLITE_ROW) out.emplace_back(static_cast<int>(s.Int(0)), s.Int(1));
  return out;
}

int64_t Store::RecordCount() {
  std::lock_guard<std::mutex> lock(m_);
  Stmt s(db_, "SELECT COUNT(*) FROM records");
  return s.ok() && s.Step() == SQLITE_ROW ? s.Int(0) : 0;
}

}  // namespace server
