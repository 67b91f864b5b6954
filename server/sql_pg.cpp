// PostgreSQL under the store, through libpq: a small pool of connections
// that reconnect by themselves (at most one attempt a second each, so that
// requests during an outage fail at once instead of waiting), statements
// prepared once per connection, and one more connection that LISTENs for the
// change notices the tables' triggers send, so that every instance sharing
// the database rebuilds its tables once another has changed them. The schema
// is versioned in tw_meta ('layout').
#include <libpq-fe.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

#include "server/sql.h"

extern char** environ;

namespace server {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kLayout = 1;          // tw_meta 'layout' of the current schema
constexpr size_t kPoolSize = 6;     // the workers, the table rebuilds, the admin commands
constexpr auto kRetry = std::chrono::seconds(1);

// Created under one advisory lock, so that instances starting together do
// not race; every change to what a table shows sends a notice on commit.
const char* const kSchema =
    "CREATE TABLE tw_meta (key TEXT PRIMARY KEY, value BIGINT NOT NULL);"
    "CREATE TABLE users ("
    " id BIGSERIAL PRIMARY KEY, name TEXT NOT NULL UNIQUE, name_key TEXT NOT NULL,"
    " hash TEXT NOT NULL, created BIGINT NOT NULL, banned INTEGER NOT NULL DEFAULT 0);"
    "CREATE INDEX users_key ON users (name_key);"
    "CREATE TABLE display_names ("
    " key TEXT PRIMARY KEY, user_id BIGINT NOT NULL REFERENCES users (id) ON DELETE CASCADE,"
    " name TEXT NOT NULL DEFAULT '');"
    "CREATE INDEX display_names_user ON display_names (user_id);"
    "CREATE TABLE records ("
    " week INTEGER NOT NULL, tbl BIGINT NOT NULL,"
    " user_id BIGINT NOT NULL REFERENCES users (id) ON DELETE CASCADE,"
    " name TEXT NOT NULL, score BIGINT NOT NULL, badges INTEGER NOT NULL, stamp BIGINT NOT NULL,"
    " level INTEGER NOT NULL, mode INTEGER NOT NULL, flags INTEGER NOT NULL, quit INTEGER NOT NULL,"
    " best TEXT NOT NULL, PRIMARY KEY (week, tbl, user_id));"
    "CREATE INDEX records_rank ON records (week, tbl, score DESC, stamp);"
    // A record's notice names its table ("week table"); an account's names
    // none (its records may be in any table).
    "CREATE FUNCTION tw_record_changed() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
    " IF TG_OP = 'DELETE' THEN PERFORM pg_notify('thornwick_changes', OLD.week || ' ' || OLD.tbl);"
    " ELSE PERFORM pg_notify('thornwick_changes', NEW.week || ' ' || NEW.tbl); END IF;"
    " RETURN NULL; END $$;"
    "CREATE FUNCTION tw_user_changed() RETURNS trigger LANGUAGE plpgsql AS"
    " $$ BEGIN PERFORM pg_notify('thornwick_changes', ''); RETURN NULL; END $$;"
    "CREATE TRIGGER records_changed AFTER INSERT OR UPDATE OR DELETE ON records"
    " FOR EACH ROW EXECUTE FUNCTION tw_record_changed();"
    "CREATE TRIGGER users_changed AFTER UPDATE OF name, banned OR DELETE ON users"
    " FOR EACH ROW EXECUTE FUNCTION tw_user_changed();"
    "INSERT INTO tw_meta VALUES ('layout', 1), ('name_key_version', 0);";

constexpr int64_t kSchemaLock = 0x74776d6967726174;  // advisory lock key of the schema's creation

// One connection: the URL's parameters, and unless the URL says otherwise a
// connect time-out, UTF-8 text, and a database that stops answering (a
// cable pulled, a host gone) noticed within seconds rather than the
// system's TCP time-outs, so that no request waits on it for long.
// wait: false starts the connection without waiting for it (PQconnectPoll).
PGconn* Connect(const std::string& url, bool wait = true) {
  const char* keys[] = {"connect_timeout", "client_encoding", "application_name", "keepalives_idle",
                        "keepalives_interval", "keepalives_count", "tcp_user_timeout", "options", "dbname", nullptr};
  const char* values[] = {"3", "UTF8", "thornwick_server", "5", "2", "3", "10000", "-c statement_timeout=10s",
                          url.c_str(), nullptr};
  PGconn* c = wait ? PQconnectdbParams(keys, values, 1) : PQconnectStartParams(keys, values, 1);
  // The server's notices (a connection ended by a restart, for one) go to
  // standard error, marked as the database's.
  PQsetNoticeProcessor(
      c, [](void*, const char* message) { std::fprintf(stderr, "thornwick_server: database says: %s", message); },
      nullptr);
  return c;
}

std::string Message(const PGconn* c) {
  std::string m = c ? PQerrorMessage(c) : "out of memory";
  while (!m.empty() && (m.back() == '\n' || m.back() == ' ')) m.pop_back();
  for (char& ch : m)
    if (ch == '\n') ch = ' ';
  return m;
}

class PgConn final : public SqlConn {
 public:
  explicit PgConn(std::string url) : url_(std::move(url)) {}
  ~PgConn() override { Close(); }

  // Connected, or connected again when the connection was lost (no sooner
  // than a second after the last attempt). Never inside a transaction: its
  // statements would run outside it on the new connection.
  bool Ready(std::string& error) {
    if (c_ && PQstatus(c_) == CONNECTION_OK) return true;
    if (inTransaction_) return (error = "the connection to the database was lost: " + Message(c_), false);
    const auto now = Clock::now();
    if (c_ && now - lastAttempt_ < kRetry) return (error = "the database is unavailable: " + Message(c_), false);
    lastAttempt_ = now;
    Close();
    c_ = Connect(url_);
    if (PQstatus(c_) == CONNECTION_OK) return true;
    error = "the database is unavailable: " + Message(c_);
    return false;
  }

  bool Run(const char* sql, const std::vector<SqlValue>& params, SqlResult* out, std::string& error) override {
    if (!Ready(error)) return false;
    auto it = prepared_.find(sql);
    if (it == prepared_.end()) {
      const std::string name = "s" + std::to_string(prepared_.size());
      PGresult* p = PQprepare(c_, name.c_str(), sql, 0, nullptr);
      const bool ok = PQresultStatus(p) == PGRES_COMMAND_OK;
      PQclear(p);
      if (!ok) return (error = Message(c_), false);
      it = prepared_.emplace(sql, name).first;
    }
    std::vector<std::string> text(params.size());
    std::vector<const char*> values(params.size());
    for (size_t i = 0; i < params.size(); ++i) {
      const auto* n = std::get_if<int64_t>(&params[i]);
      text[i] = n ? std::to_string(*n) : std::get<std::string>(params[i]);
      values[i] = text[i].c_str();
    }
    PGresult* r = PQexecPrepared(c_, it->second.c_str(), static_cast<int>(params.size()), values.data(), nullptr,
                                 nullptr, 0);
    const ExecStatusType status = PQresultStatus(r);
    const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    if (ok && out) {
      for (int row = 0; row < PQntuples(r); ++row) {
        std::vector<std::string>& cells = out->rows.emplace_back();
        for (int col = 0; col < PQnfields(r); ++col) cells.emplace_back(PQgetvalue(r, row, col));
      }
      out->changed = std::strtoll(PQcmdTuples(r), nullptr, 10);
    }
    if (!ok) error = Message(c_);
    PQclear(r);
    return ok;
  }

  bool Begin(std::string& error) override {
    inTransaction_ = Ready(error) && Exec("BEGIN", "BEGIN", error);
    return inTransaction_;
  }
  // A transaction that failed part-way answers COMMIT with "ROLLBACK".
  bool Commit(std::string& error) override {
    inTransaction_ = false;
    return c_ && PQstatus(c_) == CONNECTION_OK ? Exec("COMMIT", "COMMIT", error)
                                               : (error = "the connection to the database was lost", false);
  }
  void Rollback() override {
    inTransaction_ = false;
    std::string ignored;
    if (c_ && PQstatus(c_) == CONNECTION_OK) Exec("ROLLBACK", "ROLLBACK", ignored);
  }
  bool LockKey(const std::string& key, std::string& error) override {
    return Run("SELECT pg_advisory_xact_lock(hashtextextended($1, 0))", {key}, nullptr, error);
  }

  // A statement without parameters whose command tag must be tag.
  bool Exec(const char* sql, const char* tag, std::string& error) {
    PGresult* r = PQexec(c_, sql);
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK && std::strcmp(PQcmdStatus(r), tag) == 0;
    if (!ok) error = PQresultStatus(r) == PGRES_COMMAND_OK ? std::string("the transaction was rolled back") : Message(c_);
    PQclear(r);
    return ok;
  }
  void Close() {
    if (c_) PQfinish(c_);
    c_ = nullptr;
    prepared_.clear();
  }
  PGconn* raw() { return c_; }

 private:
  std::string url_;
  PGconn* c_ = nullptr;
  Clock::time_point lastAttempt_{};
  bool inTransaction_ = false;
  std::map<const char*, std::string> prepared_;  // by the statement's (static) text
};

class PgDb final : public SqlDb {
 public:
  explicit PgDb(std::string url) : url_(std::move(url)) {}
  ~PgDb() override {
    if (listener_) PQfinish(listener_);
  }

  SqlConn& Take() override {
    std::unique_lock<std::mutex> lock(m_);
    cv_.wait(lock, [&] { return !free_.empty() || all_.size() < kPoolSize; });
    if (free_.empty()) {
      all_.push_back(std::make_unique<PgConn>(url_));
      return *all_.back();
    }
    PgConn* c = free_.back();
    free_.pop_back();
    return *c;
  }
  void Give(SqlConn& c) override {
    {
      std::lock_guard<std::mutex> lock(m_);
      free_.push_back(static_cast<PgConn*>(&c));
    }
    cv_.notify_one();
  }

  // No round trip: the notices wait on the listening connection's socket.
  // A lost connection counts as a change (notices may have been missed),
  // once it is back. It is made again without waiting (the caller is the
  // main loop, which must stay free to stop), one attempt a second.
  int64_t DataVersion() override {
    std::lock_guard<std::mutex> lock(listenM_);
    if (listener_ && !connecting_ && PQstatus(listener_) == CONNECTION_OK && PQconsumeInput(listener_)) {
      bool all = false;
      while (PGnotify* n = PQnotifies(listener_)) {
        int week = 0;
        long long table = 0;
        if (std::sscanf(n->extra, "%d %lld", &week, &table) == 2) tables_.insert({week, table});
        else all = true;
        PQfreemem(n);
      }
      if (all) ++version_;
      return version_;
    }
    const auto now = Clock::now();
    if (!connecting_) {
      if (now - lastAttempt_ < kRetry) return version_;
      if (listener_) PQfinish(listener_);
      listener_ = Connect(url_, false);
      connecting_ = listener_ && PQstatus(listener_) != CONNECTION_BAD;
      lastAttempt_ = now;
      if (!connecting_) return version_;
    }
    pollfd p{PQsocket(listener_), POLLIN | POLLOUT, 0};
    const PostgresPollingStatusType state = ::poll(&p, 1, 0) > 0 ? PQconnectPoll(listener_) : PGRES_POLLING_READING;
    if (state == PGRES_POLLING_OK) {
      connecting_ = false;
      PGresult* r = PQexec(listener_, "LISTEN thornwick_changes");
      if (PQresultStatus(r) == PGRES_COMMAND_OK) ++version_;
      PQclear(r);
    } else if (state == PGRES_POLLING_FAILED || now - lastAttempt_ > std::chrono::seconds(5)) {
      connecting_ = false;  // tried again a second after this attempt began
    }
    return version_;
  }

  // At open: the first listening connection, waited for.
  void Listen() {
    std::lock_guard<std::mutex> lock(listenM_);
    listener_ = Connect(url_);
    PGresult* r = PQexec(listener_, "LISTEN thornwick_changes");
    PQclear(r);
    lastAttempt_ = Clock::now();
  }

  std::vector<std::pair<int, int64_t>> ChangedTables() override {
    std::lock_guard<std::mutex> lock(listenM_);
    std::vector<std::pair<int, int64_t>> out(tables_.begin(), tables_.end());
    tables_.clear();
    return out;
  }
  bool Backup(const std::string& path, std::string& error) override;
  const char* Engine() const override { return "PostgreSQL"; }

  bool Migrate(std::string& error);

 private:
  std::string url_;
  std::mutex m_;
  std::condition_variable cv_;
  std::vector<std::unique_ptr<PgConn>> all_;
  std::vector<PgConn*> free_;
  std::mutex listenM_;
  PGconn* listener_ = nullptr;
  bool connecting_ = false;  // PQconnectPoll is under way on listener_
  Clock::time_point lastAttempt_{};
  int64_t version_ = 0;
  std::set<std::pair<int, int64_t>> tables_;  // named by notices, not yet taken
};

bool PgDb::Migrate(std::string& error) {
  PgConn& c = static_cast<PgConn&>(Take());
  struct Back {
    PgDb& db;
    PgConn& c;
    ~Back() { db.Give(c); }
  } back{*this, c};
  if (!c.Ready(error)) {
    error = "cannot connect (wrong address, server down, or login refused): " + Message(c.raw());
    return false;
  }
  auto fail = [&](const std::string& what) {
    c.Rollback();
    error = what;
    return false;
  };
  if (!c.Begin(error) || !c.Run("SELECT pg_advisory_xact_lock($1)", {kSchemaLock}, nullptr, error))
    return fail("cannot start: " + error);
  SqlResult exists;
  if (!c.Run("SELECT to_regclass('tw_meta') IS NOT NULL, to_regclass('users') IS NOT NULL", {}, &exists, error))
    return fail("cannot read the schema: " + error);
  if (exists.rows[0][0] != "t") {
    if (exists.rows[0][1] == "t") return fail("the database holds a users table that is not this program's; use another database");
    PGresult* r = PQexec(c.raw(), kSchema);
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    if (!ok) return fail("cannot create the tables (does the user lack permissions?): " + Message(c.raw()));
  } else {
    SqlResult layout;
    if (!c.Run("SELECT value FROM tw_meta WHERE key = 'layout'", {}, &layout, error) || layout.rows.empty())
      return fail("cannot read the schema's layout: " + error);
    const long long v = std::stoll(layout.rows[0][0]);
    if (v > kLayout)
      return fail("database layout " + std::to_string(v) + " is newer than this program's (" +
                  std::to_string(kLayout) + "); it is left as it is");
    // Later layouts are brought up to date here, in this transaction.
  }
  if (!c.Commit(error)) return fail("cannot create the tables: " + error);
  // The running instance needs to read and write all of these.
  SqlResult probe;
  if (!c.Run("SELECT has_table_privilege('records', 'SELECT, INSERT, UPDATE, DELETE')"
             " AND has_table_privilege('users', 'SELECT, INSERT, UPDATE, DELETE')"
             " AND has_table_privilege('display_names', 'SELECT, INSERT, UPDATE, DELETE')"
             " AND has_table_privilege('tw_meta', 'SELECT, UPDATE')"
             " AND has_sequence_privilege('users_id_seq', 'USAGE')",
             {}, &probe, error))
    return fail("cannot check the permissions: " + error);
  if (probe.rows.empty() || probe.rows[0][0] != "t")
    return fail("the database user lacks permissions on the score tables (it needs to read and write them)");
  return true;
}

// pg_dump in its custom format (restore with pg_restore). The connection's
// parameters reach it through the environment, so the password never
// appears on a command line.
bool PgDb::Backup(const std::string& path, std::string& error) {
  char* parseError = nullptr;
  PQconninfoOption* options = PQconninfoParse(url_.c_str(), &parseError);
  if (!options) {
    error = parseError ? parseError : "cannot read the database URL";
    PQfreemem(parseError);
    return false;
  }
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "PG", 2) != 0) env.emplace_back(*e);
  for (PQconninfoOption* o = options; o->keyword; ++o)
    if (o->val && *o->val && o->envvar) env.push_back(std::string(o->envvar) + "=" + o->val);
  PQconninfoFree(options);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return (error = "cannot create " + path, false);
  ::close(fd);
  std::string file = path;
  char* argv[] = {const_cast<char*>("pg_dump"), const_cast<char*>("--format=custom"), const_cast<char*>("--file"),
                  file.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "pg_dump", nullptr, nullptr, argv, envp.data()) != 0)
    return (error = "cannot run pg_dump (install the postgresql-client package)", false);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return (error = "pg_dump failed (its message is above)", false);
  return true;
}

}  // namespace

std::string RedactUrl(const std::string& url) {
  // scheme://user:password@host...: the password is what lies between the
  // first ":" after the scheme and the last "@" before the path.
  const size_t scheme = url.find("://");
  if (scheme == std::string::npos) return url;
  const size_t start = scheme + 3;
  const size_t end = url.find_first_of("/?", start);
  const std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
  const size_t at = authority.rfind('@');
  std::string out = url;
  if (at != std::string::npos) {
    const size_t colon = authority.find(':');
    if (colon != std::string::npos && colon < at) out.replace(start + colon + 1, at - colon - 1, "***");
  }
  // A password given as a query parameter.
  const size_t q = out.find("password=");
  if (q != std::string::npos && (out[q - 1] == '?' || out[q - 1] == '&')) {
    const size_t stop = out.find('&', q);
    out.replace(q + 9, stop == std::string::npos ? std::string::npos : stop - q - 9, "***");
  }
  return out;
}

std::string HideSecret(const std::string& text, const std::string& url) {
  const std::string redacted = RedactUrl(url);
  // The password is what RedactUrl took out: the part of url where the two differ.
  size_t head = 0;
  while (head < url.size() && head < redacted.size() && url[head] == redacted[head]) ++head;
  size_t tail = 0;
  while (tail < url.size() - head && tail < redacted.size() - head &&
         url[url.size() - 1 - tail] == redacted[redacted.size() - 1 - tail])
    ++tail;
  const std::string secret = url.substr(head, url.size() - head - tail);
  std::string out = text;
  if (secret.size() < 2) return out;
  for (size_t at; (at = out.find(secret)) != std::string::npos;) out.replace(at, secret.size(), "***");
  return out;
}

std::unique_ptr<SqlDb> OpenPostgres(const std::string& url, std::string& error) {
  char* parseError = nullptr;
  PQconninfoOption* options = PQconninfoParse(url.c_str(), &parseError);
  if (!options) {
    error = "the database URL is malformed: " + std::string(parseError ? parseError : "");
    while (!error.empty() && error.back() == '\n') error.pop_back();
    PQfreemem(parseError);
    return nullptr;
  }
  PQconninfoFree(options);
  auto db = std::make_unique<PgDb>(url);
  if (!db->Migrate(error)) {
    if (error.find("permission denied") != std::string::npos)
      error = "the database user lacks permissions: " + error;
    return nullptr;
  }
  db->Listen();
  return db;
}

}  // namespace server
