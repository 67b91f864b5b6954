// Score server storage: accounts with their password hashes, the display
// names bound to them, and one record per account per table and week, kept
// as its best. One SQLite file (the default) or a PostgreSQL database that
// several server instances share. Names are Latin-1 bytes in this interface
// (as on the wire) and UTF-8 text in the database, so the engines' shells and
// the admin commands see and match them as ordinary text.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "scores/scores.h"
#include "server/names.h"
#include "server/sql.h"

namespace server {

class Store {
 public:
  Store();
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // where: "postgresql://..." (or "postgres://...") for a PostgreSQL
  // database, otherwise an SQLite file, created readable by the owner only
  // (":memory:" for a private in-memory one). Creates the tables or brings
  // an older layout up to date, and gives stored names the keys of this
  // program's NameKey. A layout or name key newer than this program's is
  // refused and left as it is.
  bool Open(const std::string& where, std::string& error);
  // "SQLite" or "PostgreSQL".
  const char* Engine() const;

  struct User {
    int64_t id = 0;
    std::string name;  // Latin-1
    std::string hash;
    bool banned = false;
  };
  // The account of exactly this name. failed: the database could not be
  // asked (then nothing comes back either).
  std::optional<User> FindUser(const std::string& name, bool& failed);
  std::optional<User> FindUser(const std::string& name);
  // The stored password hash of a user, or nothing when the name is unknown.
  std::optional<std::string> UserHash(const std::string& name);

  enum class AddResult { Added, Taken, Failed };
  // Taken when the name, or a name like it (same NameKey), is an account or a
  // display name already. Added only once the account is durably stored.
  AddResult AddUser(const std::string& name, const std::string& hash);

  enum class PutResult { Stored, KeptBetter, Failed };
  // Stores the record as the account's record of that table unless its
  // record there is at least as good. The record is shown under
  // record.Name when that name is the account's own, already bound to it, or
  // free (then it is bound, up to maxDisplayNames per account); otherwise
  // under the account's name. shownName receives the name used. Two
  // uploads racing (through two instances) keep the better record.
  PutResult PutRecord(int week, int64_t table, const User& user, const scores::Scores& record, int maxDisplayNames,
                      std::string& shownName);

  // The best records of a table, highest score first (ties: earlier first),
  // without those of banned accounts. Nothing when the database could not
  // be read.
  std::optional<std::vector<scores::Scores>> BestRecords(int week, int64_t table, int limit);
  // Every (week, table) that holds at least one shown record.
  std::optional<std::vector<std::pair<int, int64_t>>> Tables();
  int64_t RecordCount();

  // ---- administration (names Latin-1) ----
  struct TableInfo {
    int week;
    int64_t table;
    int64_t records;
    int64_t bestScore;
  };
  std::vector<TableInfo> ListTables();
  struct RecordInfo {
    std::string account;
    bool banned;
    scores::Scores record;
  };
  std::vector<RecordInfo> ListRecords(int week, int64_t table);
  struct UserInfo {
    std::string name;
    int64_t created;  // seconds since 1970
    bool banned;
    int64_t records;
  };
  std::vector<UserInfo> ListUsers();
  // False with a message when nothing matched or the change is refused.
  bool DeleteRecord(int week, int64_t table, const std::string& account, std::string& error);
  // Renames the account; its records and display names take the new name.
  bool RenameUser(const std::string& from, const std::string& to, std::string& error);
  bool SetBanned(const std::string& name, bool banned, std::string& error);
  bool SetHash(const std::string& name, const std::string& hash, std::string& error);
  // A consistent copy of the whole database, made while others use it
  // (SQLite: its online backup into an SQLite file; PostgreSQL: pg_dump's
  // custom format, for pg_restore).
  bool Backup(const std::string& path, std::string& error);
  // Copies every account, display name and record of source into this
  // database, which must hold no account yet; all or nothing.
  bool Import(Store& source, std::string& error);

  // Changes when another connection (another instance, the admin commands)
  // has changed the database since the last call.
  int64_t DataVersion();
  // After DataVersion: the tables (week, table) changed through other
  // connections besides, where the engine names them (PostgreSQL).
  std::vector<std::pair<int, int64_t>> ChangedTables();

 private:
  bool ReKey(std::string& error);
  // Runs an UPDATE of users with $1 = value, $2 = the account's name.
  bool UpdateUser(const char* sql, const SqlValue& value, const std::string& name, std::string& error);
  std::unique_ptr<SqlDb> db_;
};

}  // namespace server
