// Score server storage in SQLite (WAL): users with their password hashes, and
// the uploaded records, one per name per table and week, kept as its best.
#pragma once
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "scores/scores.h"

struct sqlite3;

namespace server {

class Store {
 public:
  Store() = default;
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // Opens (or creates) the database; ":memory:" for a private in-memory one.
  bool Open(const std::string& path, std::string& error);

  // The stored password hash of a user, or nothing when the name is unknown.
  std::optional<std::string> UserHash(const std::string& name);
  // False when the name is already taken (or on a storage error).
  bool AddUser(const std::string& name, const std::string& hash);

  enum class PutResult { Stored, KeptBetter, Failed };
  // Stores the record unless the same name already holds a better one there.
  PutResult PutRecord(int week, int64_t table, const scores::Scores& record, const std::string& user);

  // The best records of a table, highest score first (ties: earlier first).
  std::vector<scores::Scores> BestRecords(int week, int64_t table, int limit);
  // Every (week, table) that holds at least one record.
  std::vector<std::pair<int, int64_t>> Tables();
  int64_t RecordCount();

 private:
  bool Exec(const char* sql);
  sqlite3* db_ = nullptr;
  std::mutex m_;  // one connection, used by one thread at a time
};

}  // namespace server
