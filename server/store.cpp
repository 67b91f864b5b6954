// The store's logic, written once for both engines (sql.h): statements in
// the dialect SQLite and PostgreSQL share, each write in one transaction
// whose commit is checked, look-alike names serialised by a lock per name
// key so that two instances cannot hand one name to two accounts.
#include "server/store.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <map>

namespace server {

namespace {

// A connection for the scope of one operation.
class Lease {
 public:
  // Takes a connection from db when constructed and gives the same one back through db_ in the
  // destructor, so every return path of an operation releases it. Copying is deleted so that one
  // lease cannot give its connection back twice.
  explicit Lease(SqlDb& db) : db_(db), c_(db.Take()) {}
  ~Lease() { db_.Give(c_); }
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;
  SqlConn* operator->() { return &c_; }
  SqlConn& operator*() { return c_; }

 private:
  SqlDb& db_;
  // The connection Take handed out. It stays in use only while this lease lives.
  SqlConn& c_;
};

// Runs body in one write transaction on one connection: body returns false
// to roll back. False when body did, or when the commit did not happen.
template <typename Body>
bool Transact(SqlDb& db, std::string& error, Body body) {
  // The lease is declared before Begin, so the connection goes back to the pool only after the
  // transaction has been committed or rolled back.
  Lease c(db);
  if (!c->Begin(error)) return false;
  // Rollback is not given error, so a message that body set before returning false is what the
  // caller sees.
  if (!body(*c)) {
    c->Rollback();
    return false;
  }
  // A body that returned true can still end in false here when Commit fails, so callers count a
  // write as done only once it is committed.
  return c->Commit(error);
}

// One statement's rows; nothing when it failed.
std::optional<SqlResult> Query(SqlConn& c, const char* sql, const std::vector<SqlValue>& params) {
  SqlResult r;
  std::string error;
  // The engine's message is dropped. Callers see only an empty optional and write their own error
  // text.
  if (!c.Run(sql, params, &r, error)) return std::nullopt;
  return r;
}
// Leases a connection for this one statement, so reads made outside a transaction may each run on
// a different connection.
std::optional<SqlResult> Query(SqlDb& db, const char* sql, const std::vector<SqlValue>& params) {
  Lease c(db);
  return Query(*c, sql, params);
}

// Base-10 strtoll: leading digits are read, and text that does not start with a number gives 0.
int64_t Int(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

// Names are UTF-8 in the database and Latin-1 here.
std::string Db(const std::string& latin1) { return Latin1ToUtf8(latin1); }
// When Utf8ToLatin1 fails, the fallback keeps ASCII bytes, drops continuation bytes (10xxxxxx) and
// turns each lead byte into one '?'. For example, "a€" (61 E2 82 AC) becomes "a?".
std::string Name(const std::string& utf8) {
  std::string out;
  if (Utf8ToLatin1(utf8, out)) return out;
  out.clear();  // characters beyond Latin-1 (written by other tools) become "?"
  for (const char c : utf8)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) out.push_back(static_cast<unsigned char>(c) < 0x80 ? c : '?');
  return out;
}
// The key is computed on the Latin-1 name and then stored as UTF-8, so keys compare as the text
// held in the name_key and key columns.
std::string Key(const std::string& latin1) { return Db(NameKey(latin1)); }

// Writes Best[1] through Best[30] as 30 decimal fields with 29 bars between them; Best[0] is not
// written. For example, only Best[6]=12 set gives "0|0|0|0|0|12|0|…|0".
std::string JoinBest(const scores::Scores& r) {
  std::string t;
  for (int i = 1; i <= 30; ++i) {
    if (i > 1) t += "|";
    t += std::to_string(r.Best[static_cast<size_t>(i)]);
  }
  return t;
}

// Reads at most 30 fields into Best[1..30]. A field that is not a number becomes 0, fields past
// the 30th are ignored, and a shorter text leaves the later entries as they were. For example,
// "5|7" sets only Best[1]=5 and Best[2]=7.
void SplitBest(const std::string& text, scores::Scores& r) {
  size_t at = 0;
  for (int i = 1; i <= 30 && at <= text.size(); ++i) {
    const size_t bar = text.find('|', at);
    const std::string f = text.substr(at, bar == std::string::npos ? std::string::npos : bar - at);
    r.Best[static_cast<size_t>(i)] = static_cast<int32_t>(std::strtol(f.c_str(), nullptr, 10));
    // The last field has no bar after it, so the loop stops here instead of reading past the end.
    if (bar == std::string::npos) break;
    at = bar + 1;
  }
}

// The record columns, in the order ReadRecord takes them.
#define TW_RECORD_COLUMNS "r.score, r.name, r.badges, r.stamp, r.level, r.mode, r.flags, r.quit, r.best"

// Reads nine columns starting at first, in TW_RECORD_COLUMNS order. Callers pass 0, 2 or 3 to skip
// the columns their query puts before these, so a row must hold at least first + 9 columns.
scores::Scores ReadRecord(const std::vector<std::string>& row, size_t first) {
  scores::Scores r;
  r.Score = Int(row[first]);
  r.Name = Name(row[first + 1]);
  r.Badges = static_cast<int32_t>(Int(row[first + 2]));
  r.Timestamp = Int(row[first + 3]);
  r.Level = static_cast<int32_t>(Int(row[first + 4]));
  r.GameMode = static_cast<int32_t>(Int(row[first + 5]));
  r.GameFlags = static_cast<int32_t>(Int(row[first + 6]));
  r.Quit = static_cast<int32_t>(Int(row[first + 7]));
  SplitBest(row[first + 8], r);
  return r;
}

// Stores a record unless the account's record of that table is at least as
// good; in one statement, so that racing uploads keep the better.
const char* const kPutRecord =
    "INSERT INTO records (week, tbl, user_id, name, score, badges, stamp, level, mode, flags, quit, best)"
    " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12)"
    " ON CONFLICT (week, tbl, user_id) DO UPDATE SET name = excluded.name, score = excluded.score,"
    " badges = excluded.badges, stamp = excluded.stamp, level = excluded.level, mode = excluded.mode,"
    " flags = excluded.flags, quit = excluded.quit, best = excluded.best"
    " WHERE excluded.score > records.score";

// The values follow kPutRecord's $1 to $12. The stored name is shownName, not r.Name, and Best
// goes in as the joined text from JoinBest.
std::vector<SqlValue> RecordValues(int week, int64_t table, int64_t user, const std::string& shownName,
                                   const scores::Scores& r) {
  return {int64_t{week}, table, user, Db(shownName), r.Score, int64_t{r.Badges}, r.Timestamp, int64_t{r.Level},
          int64_t{r.GameMode}, int64_t{r.GameFlags}, int64_t{r.Quit}, JoinBest(r)};
}

// $1 is the name key, $2 the exact name and $3 an account id left out of the check. A row from
// either half means the name matches another account by key or exactly, or is a display name bound
// to another account.
const char* const kTaken =
    "SELECT 1 FROM users WHERE (name_key = $1 OR name = $2) AND id != $3"
    " UNION ALL SELECT 1 FROM display_names WHERE key = $1 AND user_id != $3";

}  // namespace

// ---- opening ----------------------------------------------------------------

Store::Store() = default;
Store::~Store() = default;

// Gives "" while no database is open, that is before Open or after it failed.
const char* Store::Engine() const { return db_ ? db_->Engine() : ""; }

bool Store::Open(const std::string& where, std::string& error) {
  // Only the connection-string prefix chooses PostgreSQL. Any other text is opened as an SQLite
  // file.
  const bool postgres = where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0;
  db_ = postgres ? OpenPostgres(where, error) : OpenSqlite(where, error);
  // A failed ReKey discards the opened database, so Open returns false and db_ stays empty.
  if (db_ && !ReKey(error)) db_.reset();
  // For PostgreSQL, error always passes through HideSecret with the connection string, including
  // messages that came from ReKey.
  if (postgres) error = HideSecret(error, where);
  return db_ != nullptr;
}

// Name keys are computed with NameKey; when its rule has changed since they
// were stored, they are computed again. Accounts whose names come to share a
// key keep their names and go on working (logins match the exact name), but
// no new account or display name like them can be taken. Display names that
// come to share a key stay with the oldest account.
bool Store::ReKey(std::string& error) {
  // Read first without a write transaction: an admin command opening a busy
  // database must not wait for its write lock when there is nothing to do.
  const auto current = Query(*db_, "SELECT value FROM tw_meta WHERE key = 'name_key_version'", {});
  // When the read fails or finds no row, nothing returns here: the transaction below reads the
  // version again and reports the problem.
  if (current && !current->rows.empty() && Int(current->rows[0][0]) == kNameKeyVersion) return true;
  bool newer = false;
  const bool ok = Transact(*db_, error, [&](SqlConn& c) {
    // One instance at a time; the others find the work done.
    if (!c.LockKey("", error)) return false;
    // The version is read again under the lock, since another instance may have finished the work
    // between the first read and the lock.
    const auto v = Query(c, "SELECT value FROM tw_meta WHERE key = 'name_key_version'", {});
    // The comma expression sets the message and returns false, which rolls the transaction back.
    if (!v || v->rows.empty()) return (error = "the database has no name key version", false);
    const int64_t version = Int(v->rows[0][0]);
    // newer keeps this message from getting the "cannot bring…" prefix at the end.
    if (version > kNameKeyVersion) {
      error = "its names were compared by a newer version of this program (name key " + std::to_string(version) +
              ", this program knows up to " + std::to_string(kNameKeyVersion) + "); it is left as it is";
      newer = true;
      return false;
    }
    if (version == kNameKeyVersion) return true;
    // Both tables are read in full before anything is changed, so the rows below come from the
    // state before rekeying.
    const auto users = Query(c, "SELECT id, name, name_key FROM users", {});
    const auto names = Query(c, "SELECT key, name, user_id FROM display_names ORDER BY user_id, key", {});
    if (!users || !names) return (error = "cannot read the names", false);
    std::string e;
    for (const auto& row : users->rows) {
      const std::string key = Key(Name(row[1]));
      // Only accounts whose stored key differs from the new one are updated.
      if (key != row[2] && !c.Run("UPDATE users SET name_key = $1 WHERE id = $2", {key, Int(row[0])}, nullptr, e))
        return (error = e, false);
    }
    // Display names are rebuilt: all are deleted and then inserted again in user_id, key order.
    // Because of ON CONFLICT DO NOTHING, when names come to share a key, the row with the lowest
    // user_id keeps it.
    if (!c.Run("DELETE FROM display_names", {}, nullptr, e)) return (error = e, false);
    for (const auto& row : names->rows) {
      const std::string shown = Name(row[1].empty() ? row[0] : row[1]);  // the key itself in old layouts
      if (!c.Run("INSERT INTO display_names (key, name, user_id) VALUES ($1, $2, $3) ON CONFLICT DO NOTHING",
                 {Key(shown), Db(shown), Int(row[2])}, nullptr, e))
        return (error = e, false);
    }
    // The version is written last, in the same transaction. Any earlier failure therefore leaves
    // the old version, and the next Open does the work again.
    return c.Run("UPDATE tw_meta SET value = $1 WHERE key = 'name_key_version'", {int64_t{kNameKeyVersion}}, nullptr,
                 error);
  });
  if (!ok && !newer) error = "cannot bring the name keys up to date: " + error;
  return ok;
}

int64_t Store::DataVersion() { return db_->DataVersion(); }
std::vector<std::pair<int, int64_t>> Store::ChangedTables() { return db_->ChangedTables(); }

// ---- accounts ---------------------------------------------------------------

std::optional<Store::User> Store::FindUser(const std::string& name, bool& failed) {
  // Matches the exact stored name, not the key, so a look-alike name finds no account.
  const auto r = Query(*db_, "SELECT id, name, hash, banned FROM users WHERE name = $1", {Db(name)});
  // failed is set only when the query itself failed. An unknown name gives nothing with failed
  // false.
  failed = !r;
  if (!r || r->rows.empty()) return std::nullopt;
  const auto& row = r->rows[0];
  return User{Int(row[0]), Name(row[1]), row[2], Int(row[3]) != 0};
}

// Without the flag, a database failure and an unknown name look the same to the caller.
std::optional<Store::User> Store::FindUser(const std::string& name) {
  bool failed = false;
  return FindUser(name, failed);
}

// Gives nothing both for an unknown name and when the database could not be read.
std::optional<std::string> Store::UserHash(const std::string& name) {
  const std::optional<User> u = FindUser(name);
  if (!u) return std::nullopt;
  return u->hash;
}

Store::AddResult Store::AddUser(const std::string& name, const std::string& hash) {
  const std::string key = Key(name);
  AddResult result = AddResult::Failed;
  std::string error;
  const bool committed = Transact(*db_, error, [&](SqlConn& c) {
    // The key is locked before the check, so two instances adding look-alike names run one after
    // the other, and the second sees the first's account.
    if (!c.LockKey(key, error)) return false;
    const auto taken = Query(c, kTaken, {key, Db(name), int64_t{0}});
    if (!taken) return false;
    // Taken is recorded and the transaction rolled back. Because committed is then false, AddUser
    // returns Taken rather than Failed.
    if (!taken->rows.empty()) {
      result = AddResult::Taken;
      return false;
    }
    return c.Run("INSERT INTO users (name, name_key, hash, created, banned) VALUES ($1, $2, $3, $4, 0)",
                 {Db(name), key, hash, static_cast<int64_t>(std::time(nullptr))}, nullptr, error);
  });
  // Failed covers a failed lock, query, insert or commit when Taken was not set.
  return committed ? AddResult::Added : result;
}

// ---- records ----------------------------------------------------------------

Store::PutResult Store::PutRecord(int week, int64_t table, const User& user, const scores::Scores& r,
                                  int maxDisplayNames, std::string& shownName) {
  PutResult result = PutResult::Failed;
  std::string error;
  const bool committed = Transact(*db_, error, [&](SqlConn& c) {
    // Which name the record is shown under.
    shownName = user.name;
    // The key of the name the upload was made under, which decides which of the cases below
    // applies.
    const std::string key = Key(r.Name);
    if (key == Key(user.name)) {
      // The account's own name in another form, unless another account's
      // name has the same key (accounts older than a stricter key rule).
      const auto other = Query(c, "SELECT 1 FROM users WHERE name_key = $1 AND id != $2", {key, user.id});
      if (!other) return false;
      // The uploaded spelling is shown only when no other account's name has this key. Otherwise
      // the account's stored name is kept.
      if (other->rows.empty()) shownName = r.Name;
    } else {
      // A display name may be bound below: no account or other binding of
      // the same key may appear meanwhile.
      if (!c.LockKey(key, error)) return false;
      const auto account = Query(c, "SELECT 1 FROM users WHERE name_key = $1", {key});
      const auto bound = Query(c, "SELECT user_id FROM display_names WHERE key = $1", {key});
      if (!account || !bound) return false;
      // A key held by an account name always falls back to the uploader's own name, even when a
      // display-name row exists for it.
      if (!account->rows.empty()) {
        // another account's name: shown under this account's own
      } else if (!bound->rows.empty()) {
        // A binding to another account leaves shownName as the account's own name.
        if (Int(bound->rows[0][0]) == user.id) shownName = r.Name;
      } else {
        const auto count = Query(c, "SELECT COUNT(*) FROM display_names WHERE user_id = $1", {user.id});
        if (!count || count->rows.empty()) return false;
        // A new name is bound only while the account has fewer than maxDisplayNames. For example,
        // with a limit of 3 and 3 bound, the record is shown under the account name and nothing is
        // bound.
        if (Int(count->rows[0][0]) < maxDisplayNames) {
          if (!c.Run("INSERT INTO display_names (key, name, user_id) VALUES ($1, $2, $3)", {key, Db(r.Name), user.id},
                     nullptr, error))
            return false;
          shownName = r.Name;
        }
      }
    }
    SqlResult put;
    if (!c.Run(kPutRecord, RecordValues(week, table, user.id, shownName, r), &put, error)) return false;
    // changed is 1 when a row was inserted or replaced. It is 0 when the WHERE clause skipped the
    // update because the stored score is equal or higher.
    result = put.changed == 1 ? PutResult::Stored : PutResult::KeptBetter;
    return true;
  });
  // When the commit fails, any display name bound above is rolled back too, and the result is
  // Failed whatever was set.
  return committed ? result : PutResult::Failed;
}

// Ties in score go to the earlier stamp, then the lower user_id. The join drops records of banned
// accounts before LIMIT counts.
std::optional<std::vector<scores::Scores>> Store::BestRecords(int week, int64_t table, int limit) {
  const auto r = Query(*db_,
                       "SELECT " TW_RECORD_COLUMNS
                       " FROM records r JOIN users u ON u.id = r.user_id WHERE r.week = $1 AND r.tbl = $2"
                       " AND u.banned = 0 ORDER BY r.score DESC, r.stamp ASC, r.user_id ASC LIMIT $3",
                       {int64_t{week}, table, int64_t{limit}});
  if (!r) return std::nullopt;
  std::vector<scores::Scores> out;
  for (const auto& row : r->rows) out.push_back(ReadRecord(row, 0));
  return out;
}

// A pair appears once however many records it holds, and only when an account that is not banned
// has one there.
std::optional<std::vector<std::pair<int, int64_t>>> Store::Tables() {
  const auto r = Query(
      *db_, "SELECT DISTINCT r.week, r.tbl FROM records r JOIN users u ON u.id = r.user_id WHERE u.banned = 0", {});
  if (!r) return std::nullopt;
  std::vector<std::pair<int, int64_t>> out;
  for (const auto& row : r->rows) out.emplace_back(static_cast<int>(Int(row[0])), Int(row[1]));
  return out;
}

// A failed query also gives 0.
int64_t Store::RecordCount() {
  const auto r = Query(*db_, "SELECT COUNT(*) FROM records", {});
  return r && !r->rows.empty() ? Int(r->rows[0][0]) : 0;
}

// ---- administration ---------------------------------------------------------

std::vector<Store::TableInfo> Store::ListTables() {
  // Counts every record, banned accounts included. A failed query gives an empty list.
  std::vector<TableInfo> out;
  const auto r =
      Query(*db_, "SELECT week, tbl, COUNT(*), MAX(score) FROM records GROUP BY week, tbl ORDER BY week, tbl", {});
  if (r)
    for (const auto& row : r->rows) out.push_back({static_cast<int>(Int(row[0])), Int(row[1]), Int(row[2]), Int(row[3])});
  return out;
}

// Lists banned accounts' records too, each with the flag. The record columns start at index 2,
// after the account name and banned.
std::vector<Store::RecordInfo> Store::ListRecords(int week, int64_t table) {
  std::vector<RecordInfo> out;
  const auto r = Query(*db_,
                       "SELECT u.name, u.banned, " TW_RECORD_COLUMNS
                       " FROM records r JOIN users u ON u.id = r.user_id WHERE r.week = $1 AND r.tbl = $2"
                       " ORDER BY r.score DESC, r.stamp ASC, r.user_id ASC",
                       {int64_t{week}, table});
  if (r)
    for (const auto& row : r->rows) out.push_back({Name(row[0]), Int(row[1]) != 0, ReadRecord(row, 2)});
  return out;
}

std::vector<Store::UserInfo> Store::ListUsers() {
  std::vector<UserInfo> out;
  const auto r = Query(*db_,
                       "SELECT name, created, banned, (SELECT COUNT(*) FROM records r WHERE r.user_id = users.id)"
                       " FROM users",
                       {});
  if (r)
    for (const auto& row : r->rows) out.push_back({Name(row[0]), Int(row[1]), Int(row[2]) != 0, Int(row[3])});
  // Sorted here: the engines' collations differ.
  std::sort(out.begin(), out.end(), [](const UserInfo& a, const UserInfo& b) {
    // Sorting by NameKey first puts look-alike names next to each other. The exact name orders
    // names with the same key.
    return std::make_pair(NameKey(a.name), a.name) < std::make_pair(NameKey(b.name), b.name);
  });
  return out;
}

bool Store::DeleteRecord(int week, int64_t table, const std::string& account, std::string& error) {
  Lease c(*db_);
  SqlResult r;
  // Single statement, no transaction. An unknown account makes the subquery NULL, so no row
  // matches and changed is 0.
  if (!c->Run("DELETE FROM records WHERE week = $1 AND tbl = $2 AND user_id = (SELECT id FROM users WHERE name = $3)",
              {int64_t{week}, table, Db(account)}, &r, error))
    return false;
  if (r.changed == 0) return (error = "no record of that account in that table", false);
  return true;
}

bool Store::RenameUser(const std::string& from, const std::string& to, std::string& error) {
  const std::string key = Key(to);
  // The new name's key is locked, so a concurrent AddUser or upload of a look-alike name cannot
  // slip in between the check and the update.
  return Transact(*db_, error, [&](SqlConn& c) {
    if (!c.LockKey(key, error)) return false;
    const auto find = Query(c, "SELECT id FROM users WHERE name = $1", {Db(from)});
    if (!find || find->rows.empty()) return (error = "no such user", false);
    const int64_t id = Int(find->rows[0][0]);
    // The renamed account's own id is left out of the check, so a new name that shares a key with
    // its current name or its own display names is allowed.
    const auto taken = Query(c, kTaken, {key, Db(to), id});
    if (!taken || !taken->rows.empty()) return (error = "that name, or one like it, belongs to another account", false);
    // The && stops at the first failure, which rolls all three back. The account's display names
    // are removed, so later uploads must bind them again.
    return c.Run("UPDATE users SET name = $1, name_key = $2 WHERE id = $3", {Db(to), key, id}, nullptr, error) &&
           c.Run("UPDATE records SET name = $1 WHERE user_id = $2", {Db(to), id}, nullptr, error) &&
           c.Run("DELETE FROM display_names WHERE user_id = $1", {id}, nullptr, error);
  });
}

bool Store::UpdateUser(const char* sql, const SqlValue& value, const std::string& name, std::string& error) {
  Lease c(*db_);
  SqlResult r;
  // One statement on its own connection, no transaction. $1 is value and $2 the name as stored
  // text.
  if (!c->Run(sql, {value, Db(name)}, &r, error)) return false;
  if (r.changed == 0) return (error = "no such user", false);
  return true;
}

bool Store::SetBanned(const std::string& name, bool banned, std::string& error) {
  // banned is stored as 1 or 0, and FindUser reads any nonzero value as banned.
  return UpdateUser("UPDATE users SET banned = $1 WHERE name = $2", int64_t{banned ? 1 : 0}, name, error);
}

bool Store::SetHash(const std::string& name, const std::string& hash, std::string& error) {
  return UpdateUser("UPDATE users SET hash = $1 WHERE name = $2", hash, name, error);
}

bool Store::Backup(const std::string& path, std::string& error) { return db_->Backup(path, error); }

bool Store::Import(Store& source, std::string& error) {
  // The source is read in full, outside any transaction of this database, before anything is
  // written here.
  const auto users = Query(*source.db_, "SELECT id, name, hash, created, banned FROM users ORDER BY id", {});
  const auto names = Query(*source.db_, "SELECT key, name, user_id FROM display_names ORDER BY user_id, key", {});
  const auto records = Query(*source.db_,
                             "SELECT r.week, r.tbl, r.user_id, " TW_RECORD_COLUMNS " FROM records r", {});
  if (!users || !names || !records) return (error = "cannot read the source database", false);
  return Transact(*db_, error, [&](SqlConn& c) {
    const auto existing = Query(c, "SELECT COUNT(*) FROM users", {});
    // Emptiness is checked inside the transaction, so the import and the check commit together or
    // not at all.
    if (!existing || existing->rows.empty() || Int(existing->rows[0][0]) != 0)
      return (error = "this database holds accounts already; import only into an empty one", false);
    std::map<int64_t, int64_t> ids;  // the source's account ids -> this database's
    for (const auto& row : users->rows) {
      SqlResult id;
      // RETURNING id gives the new account's id. Source ids are mapped because this database
      // assigns its own. The name goes in as the stored text, with its key recomputed by this
      // program's NameKey.
      if (!c.Run("INSERT INTO users (name, name_key, hash, created, banned) VALUES ($1, $2, $3, $4, $5) RETURNING id",
                 {row[1], Key(Name(row[1])), row[2], Int(row[3]), Int(row[4])}, &id, error) ||
          id.rows.empty())
        return false;
      ids[Int(row[0])] = Int(id.rows[0][0]);
    }
    // Display names keep the source's keys and names, and rows that conflict are skipped.
    for (const auto& row : names->rows)
      if (!c.Run("INSERT INTO display_names (key, name, user_id) VALUES ($1, $2, $3) ON CONFLICT DO NOTHING",
                 {row[0], row[1], ids[Int(row[2])]}, nullptr, error))
        return false;
    for (const auto& row : records->rows) {
      // Record columns start at 3, after week, tbl and user_id. The record's stored name is passed
      // on as its shown name, and kPutRecord keeps the better record if a pair repeats.
      const scores::Scores r = ReadRecord(row, 3);
      if (!c.Run(kPutRecord, RecordValues(static_cast<int>(Int(row[0])), Int(row[1]), ids[Int(row[2])], r.Name, r),
                 nullptr, error))
        return false;
    }
    return true;
  });
}

}  // namespace server
