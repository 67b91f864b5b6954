// The admin commands: listings, record deletion, renames, bans, password
// resets, online backups and the move of a database into another (an SQLite
// file into PostgreSQL). Each change is also written to the audit log.
#include "server/admin.h"

#include <sodium.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <ctime>
#include <iomanip>
#include <istream>
#include <ostream>

#include "media/base/mstring.h"
#include "server/logs.h"
#include "server/service.h"
#include "server/store.h"

namespace server {

// Printed on standard error with exit status 2 whenever the command is unknown or has the wrong
// number of arguments; its command names match the shapes table in RunAdmin.
const char* const kAdminUsage =
    "usage: thornwick_server admin [--config FILE] [--db FILE] COMMAND\n"
    "  tables                              tables with their record counts and best scores\n"
    "  records TABLE [WEEK]                a table's records, best first, with their accounts\n"
    "  users                               accounts, when made, their records, bans\n"
    "  delete-record TABLE ACCOUNT [WEEK]  remove an account's record from a table\n"
    "  rename-user NAME NEW-NAME           rename an account (its records follow)\n"
    "  ban-user NAME | unban-user NAME     a banned account cannot log in; its records are hidden\n"
    "  reset-password NAME [PASSWORD]      set a new password (read from standard input if absent)\n"
    "  backup FILE                         a consistent copy of the database, made while it serves\n"
    "                                      (SQLite: an SQLite file; PostgreSQL: pg_dump's custom format)\n"
    "  import SOURCE                       copy every account and record of SOURCE (an SQLite file or a\n"
    "                                      postgresql:// URL) into this database, which must have no accounts\n";

namespace {

// Only plain decimal digits pass, so a sign, a blank or an empty text fails; ten digits at most
// keep stoll from overflowing, and the value must fit a 32-bit int, so "2147483647" passes and
// "4294967295" fails.
bool ParseInt(const std::string& s, int64_t& out) {
  if (s.empty() || s.size() > 10 || s.find_first_not_of("0123456789") != std::string::npos) return false;
  out = std::stoll(s);
  return out <= 2147483647;
}

// Formats a Unix time as its UTC calendar day, for example 0 gives "1970-01-01"; the users listing
// shows account creation times this way.
std::string Day(int64_t unixSeconds) {
  const std::time_t t = static_cast<std::time_t>(unixSeconds);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &utc);
  return buf;
}

// The game's date stamp as day-month-year hour:minute.
std::string StampText(int64_t s) {
  // Minutes and hours come from the seconds within the day; q counts whole days.
  const int64_t minutes = s / 60 % 60, hours = s / 3600 % 24, q = s / 86400;
  // Every month has 31 days and every year 12 months, so q = 31 x (12 x year + month) + day; for q
  // = 404 the day is 1, p = 13, the month 1 and the year 1, so 404 x 86400 + 36300 seconds reads
  // "01-01-0001 10:05".
  const int64_t day = (q - 1) % 31 + 1, p = (q - day) / 31, month = (p - 1) % 12 + 1, year = (p - month) / 12;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%02lld-%02lld-%04lld %02lld:%02lld", static_cast<long long>(day),
                static_cast<long long>(month), static_cast<long long>(year), static_cast<long long>(hours),
                static_cast<long long>(minutes));
  return buf;
}

// The server's audit log is its standard output (the journal) or a file; a
// change made here goes to the system log or that file.
void AuditLine(const Config& cfg, const std::string& line) {
  // An empty audit_log means no audit at all, so the change goes unrecorded and nothing is printed
  // about it.
  if (cfg.auditLog.empty()) return;
  // "-" sends the line to the system log under the auth facility at notice level, with the log
  // opened and closed around this one message.
  if (cfg.auditLog == "-") {
    openlog("thornwick_server", LOG_PID, LOG_AUTH);
    syslog(LOG_NOTICE, "admin %s", line.c_str());
    closelog();
    return;
  }
  // The file is opened and closed for each line; a nonzero unwritten() after Close counts as a
  // failure, like a failed Open.
  LogFile log;
  std::string error;
  if (log.Open(cfg.auditLog, error)) {
    log.Write("admin " + line);
    log.Close();
    if (log.unwritten() == 0) return;
    error = "the file refused the line";
  }
  // The change is made; that its record is missing must not go unnoticed.
  std::fprintf(stderr, "thornwick_server admin: the audit log %s could not be written (%s): admin %s\n",
               cfg.auditLog.c_str(), error.c_str(), line.c_str());
}

}  // namespace

// Checks the command and its argument count, converts every argument to Latin-1, opens the store
// and then runs exactly one command; the exit status is 2 for a usage error or a bad argument, 1
// when the store cannot be opened or an operation fails, and 0 on success.
int RunAdmin(const Config& cfg, const std::vector<std::string>& args, std::istream& in, std::ostream& out,
             std::ostream& err) {
  if (args.empty()) {
    err << kAdminUsage;
    return 2;
  }
  const std::string& cmd = args[0];
  // Each command with its least and greatest argument count; a command missing from this table is
  // refused before the store is opened.
  struct Shape {
    const char* name;
    size_t min, max;  // arguments after the command
  } const shapes[] = {{"tables", 0, 0},        {"records", 1, 2},     {"users", 0, 0},
                      {"delete-record", 2, 3}, {"rename-user", 2, 2}, {"ban-user", 1, 1},
                      {"unban-user", 1, 1},    {"reset-password", 1, 2}, {"backup", 1, 1},
                      {"import", 1, 1}};
  const Shape* shape = nullptr;
  for (const Shape& s : shapes)
    if (cmd == s.name) shape = &s;
  // args is not empty here, so args.size() - 1 cannot wrap; for example "records" with three
  // arguments exceeds its maximum of 2 and is refused.
  if (!shape || args.size() - 1 < shape->min || args.size() - 1 > shape->max) {
    err << (shape ? "wrong number of arguments for " + cmd + "\n" : "unknown admin command " + cmd + "\n")
        << kAdminUsage;
    return 2;
  }
  // Names arrive as UTF-8; the store speaks Latin-1 like the game.
  std::vector<std::string> a;
  for (size_t i = 1; i < args.size(); ++i) {
    std::string latin1;
    // A word with no Latin-1 form, or with a control byte, stops the whole command with status 2;
    // the message shows the converted text when there is some, else the argument as typed.
    if (!Utf8ToLatin1(args[i], latin1) || HasControlByte(latin1)) {
      err << "thornwick_server admin: \"" << TerminalText(latin1.empty() ? args[i] : latin1)
          << "\" has characters the game cannot write\n";
      return 2;
    }
    a.push_back(latin1);
  }
  // Reads argument i (counted after the command) as a number, or gives fallback when that argument
  // was not given; the message quotes args[i + 1], the same argument as typed.
  auto number = [&](size_t i, int64_t fallback, int64_t& v) {
    if (i >= a.size()) {
      v = fallback;
      return true;
    }
    if (ParseInt(a[i], v)) return true;
    err << "thornwick_server admin: " << args[i + 1] << " is not a table or week number\n";
    return false;
  };

  Store store;
  std::string error;
  // The store is opened for every command, listings included, so each fails with status 1 when the
  // database cannot be opened; the database name goes through RedactUrl before it is printed.
  if (!store.Open(cfg.database, error)) {
    err << "thornwick_server admin: " << RedactUrl(cfg.database) << ": " << error << "\n";
    return 1;
  }
  // Every failure after the store is open names the command and returns status 1.
  auto fail = [&](const std::string& why) {
    err << "thornwick_server admin: " << cmd << ": " << why << "\n";
    return 1;
  };

  if (cmd == "tables") {
    out << "week  table  records  best score\n";
    for (const Store::TableInfo& t : store.ListTables())
      out << std::setw(4) << t.week << "  " << std::setw(5) << t.table << "  " << std::setw(7) << t.records << "  "
          << t.bestScore << "\n";
    return 0;
  }
  if (cmd == "records") {
    int64_t table = 0, week = 0;
    // The table is always present, since records needs at least one argument; the week falls back
    // to CurrentWeek() when it is absent.
    if (!number(0, 0, table) || !number(1, CurrentWeek(), week)) return 2;
    out << "rank  score  shown name  account  date\n";
    // Ranks count from 1 in the order ListRecords returns the records; names and accounts pass
    // through TerminalText before they are printed.
    int rank = 0;
    for (const Store::RecordInfo& r : store.ListRecords(static_cast<int>(week), table))
      out << ++rank << "  " << r.record.Score << "  \"" << TerminalText(r.record.Name) << "\"  "
          << TerminalText(r.account) << (r.banned ? " (banned)" : "") << "  " << StampText(r.record.Timestamp)
          << "\n";
    return 0;
  }
  if (cmd == "users") {
    out << "account  created  records\n";
    for (const Store::UserInfo& u : store.ListUsers())
      out << TerminalText(u.name) << "  " << Day(u.created) << "  " << u.records << (u.banned ? "  banned" : "")
          << "\n";
    return 0;
  }
  if (cmd == "delete-record") {
    int64_t table = 0, week = 0;
    // The arguments are TABLE ACCOUNT [WEEK], so the week is a[2] and the account a[1]; the audit
    // line is written only after the store reports success.
    if (!number(0, 0, table) || !number(2, CurrentWeek(), week)) return 2;
    if (!store.DeleteRecord(static_cast<int>(week), table, a[1], error)) return fail(error);
    AuditLine(cfg, "delete-record week=" + std::to_string(week) + " table=" + std::to_string(table) +
                       " account=\"" + LogField(a[1], 64) + "\"");
    out << "deleted the record of " << args[2] << " in table " << table << " of week " << week << "\n";
    return 0;
  }
  if (cmd == "rename-user") {
    // The new name is checked before the store is touched, so a refused name changes nothing.
    if (!ValidUserName(a[1])) return fail("account names need 4 to 24 characters, none of them |<>*\"'-+&?{}[]~#\\/:;");
    if (!store.RenameUser(a[0], a[1], error)) return fail(error);
    AuditLine(cfg, "rename-user from=\"" + LogField(a[0], 64) + "\" to=\"" + LogField(a[1], 64) + "\"");
    out << "renamed " << args[1] << " to " << args[2] << "\n";
    return 0;
  }
  if (cmd == "ban-user" || cmd == "unban-user") {
    // One branch serves both commands; ban selects the state for SetBanned, and the audit line
    // carries the command name.
    const bool ban = cmd == "ban-user";
    if (!store.SetBanned(a[0], ban, error)) return fail(error);
    AuditLine(cfg, cmd + " account=\"" + LogField(a[0], 64) + "\"");
    out << (ban ? "banned " : "unbanned ") << args[1] << "\n";
    return 0;
  }
  if (cmd == "reset-password") {
    std::string password;
    // A password given on the command line was already converted with the other arguments; one
    // read from in is a single line, with a trailing carriage return removed so that a CR LF
    // ending gives the same password.
    if (a.size() > 1) {
      password = a[1];
    } else {
      std::string line;
      std::getline(in, line);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!Utf8ToLatin1(line, password)) return fail("the password has characters the game cannot write");
    }
    // The game replaces these by "_" before sending, so a password holding
    // them could never be typed in.
    if (password.size() < 4 || password.size() > 128 || password.find_first_of("*\"'-+&?{}[]~#\\/:;") != std::string::npos)
      return fail("passwords need 4 to 128 characters, none of them *\"'-+&?{}[]~#\\/:;");
    // sodium_init must succeed before any other libsodium call; it returns a negative value only
    // on failure, and calling it again does no harm.
    if (sodium_init() < 0) return fail("libsodium did not start");
    char hash[crypto_pwhash_STRBYTES];
    // hashMemKiB is in KiB while crypto_pwhash_str takes bytes, hence the 1024; hash receives a
    // NUL-terminated string of at most crypto_pwhash_STRBYTES bytes, which is handed to SetHash
    // for a[0].
    if (crypto_pwhash_str(hash, password.data(), password.size(), cfg.hashOps, cfg.hashMemKiB * 1024) != 0)
      return fail("out of memory for the password hash (hash_memory_kib)");
    if (!store.SetHash(a[0], hash, error)) return fail(error);
    AuditLine(cfg, "reset-password account=\"" + LogField(a[0], 64) + "\"");
    out << "new password set for " << args[1] << "\n";
    return 0;
  }
  if (cmd == "import") {
    // The source as given (a file name or URL), not read as a player name.
    Store source;
    // The source is opened from args[1], the text as typed, not from its Latin-1 form a[0].
    if (!source.Open(args[1], error)) return fail(RedactUrl(args[1]) + ": " + error);
    // The audit line follows only a successful import, so a failed import leaves none.
    if (!store.Import(source, error)) return fail(error);
    AuditLine(cfg, "import from=\"" + RedactUrl(args[1]) + "\"");
    out << "imported " << source.RecordCount() << " records of " << source.ListUsers().size() << " accounts from "
        << RedactUrl(args[1]) << " into " << store.Engine() << " " << RedactUrl(cfg.database) << "\n";
    return 0;
  }
  // backup: the copy holds every password hash, so a target that exists
  // already becomes the owner's only before anything is copied into it.
  {
    // Only backup gets this far, since every other command has returned. The mode 0600 applies
    // only when open creates the file, so fchmod also narrows a file that already existed; without
    // O_TRUNC an existing file is not emptied here.
    const int fd = ::open(a[0].c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return fail("cannot create " + args[1] + ": " + std::strerror(errno));
    // fchmod acts on the descriptor, so it changes the file that was just opened even if the name
    // is replaced meanwhile.
    const bool owned = fchmod(fd, 0600) == 0;
    ::close(fd);
    if (!owned) return fail("cannot make " + args[1] + " the owner's only: " + std::strerror(errno));
  }
  // a[0], the Latin-1 form of the argument, is the file name used; the messages show args[1], the
  // name as typed.
  if (!store.Backup(a[0], error)) return fail(error);
  AuditLine(cfg, "backup file=\"" + LogField(a[0], 4096) + "\"");
  out << "backed up " << RedactUrl(cfg.database) << " to " << args[1] << "\n";
  return 0;
}

}  // namespace server
