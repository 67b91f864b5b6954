// The two database engines behind the score store, cut to what the store
// needs: statements with numbered parameters ($1, $2, ...) in the dialect
// both engines share, transactions whose commit is checked, a lock per name
// key, a change signal for the other instances, and the engine's own backup.
// The store's logic (store.cpp) is written once against this.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace server {

using SqlValue = std::variant<int64_t, std::string>;

struct SqlResult {
  std::vector<std::vector<std::string>> rows;  // every column as text (integers in decimal)
  int64_t changed = 0;                         // rows an INSERT, UPDATE or DELETE changed
};

// One connection, used by one thread at a time.
class SqlConn {
 public:
  virtual ~SqlConn() = default;
  // One statement; false with the engine's message when it did not run.
  virtual bool Run(const char* sql, const std::vector<SqlValue>& params, SqlResult* out, std::string& error) = 0;
  // A write transaction. Commit is false when the transaction did not
  // commit, whatever the reason (full disk, lost connection, a conflict).
  virtual bool Begin(std::string& error) = 0;
  virtual bool Commit(std::string& error) = 0;
  virtual void Rollback() = 0;
  // Inside a transaction: waits until no other transaction (in any process)
  // holds the same name key, so that two look-alike names cannot be taken at
  // once through two instances.
  virtual bool LockKey(const std::string& key, std::string& error) = 0;
};

class SqlDb {
 public:
  virtual ~SqlDb() = default;
  // A connection for one operation; Give hands it back. Take waits while
  // every connection is in use.
  virtual SqlConn& Take() = 0;
  virtual void Give(SqlConn& conn) = 0;
  // Changes whenever the data may have changed through another connection
  // (another instance, the admin commands) since the last call; cheap.
  virtual int64_t DataVersion() = 0;
  // The tables (week, table) another connection changed, as far as the
  // engine can tell, since the last call (after DataVersion, which reads
  // the news); any other change moves DataVersion.
  virtual std::vector<std::pair<int, int64_t>> ChangedTables() { return {}; }
  // A consistent copy of the whole database, taken while it serves.
  virtual bool Backup(const std::string& path, std::string& error) = 0;
  // "SQLite" or "PostgreSQL".
  virtual const char* Engine() const = 0;
};

// The schema is created or brought up to date by these; a layout newer than
// this program's is refused, never changed.
std::unique_ptr<SqlDb> OpenSqlite(const std::string& path, std::string& error);
std::unique_ptr<SqlDb> OpenPostgres(const std::string& url, std::string& error);

// A URL with its password (if any) replaced by "***", for messages and logs.
std::string RedactUrl(const std::string& url);
// text with every appearance of url's password replaced by "***" (libpq
// quotes parts of a malformed URL in its messages).
std::string HideSecret(const std::string& text, const std::string& url);

}  // namespace server
