// Config file: one "key = value" per line; "#" starts a comment line, and
// "#" after a blank ends the value (a comment after it); each "motd" line
// adds one line to the message of the day. Numbers are checked
// against the range each key allows.
#include "server/config.h"

#include <arpa/inet.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>

#include "media/base/mstring.h"

namespace server {

namespace {

// One numeric key: its name in the file, the inclusive range it allows and a setter that stores
// the value into its Config field.
struct NumberKey {
  const char* key;
  unsigned long long min, max;
  void (*set)(Config&, unsigned long long);
};

// Stores v into the member Field, cast to that field's type; the ranges in kNumbers keep every
// value inside its field's type, e.g. port at most 65535 into an int.
template <typename T, T Config::*Field>
void Set(Config& c, unsigned long long v) {
  c.*Field = static_cast<T>(v);
}

// Every numeric key with the values it allows.
const NumberKey kNumbers[] = {
    {"port", 0, 65535, &Set<int, &Config::port>},
    {"threads", 1, 64, &Set<int, &Config::threads>},
    {"max_connections", 1, 100000, &Set<int, &Config::maxConnections>},
    {"max_connections_per_address", 1, 100000, &Set<int, &Config::maxConnectionsPerAddress>},
    {"connection_timeout", 1, 3600, &Set<int, &Config::connectionTimeoutSec>},
    {"request_timeout", 1, 600, &Set<int, &Config::requestTimeoutSec>},
    {"max_request_bytes", 4096, 1048576, &Set<size_t, &Config::maxRequestBytes>},
    {"attempts_per_address_per_minute", 1, 1000000, &Set<int, &Config::attemptsPerAddressPerMinute>},
    {"failures_per_address_per_minute", 1, 1000000, &Set<int, &Config::failuresPerAddressPerMinute>},
    {"failures_per_address_and_name_per_minute", 1, 1000000,
     &Set<int, &Config::failuresPerAddressAndNamePerMinute>},
    {"registrations_per_address_per_hour", 1, 1000000, &Set<int, &Config::registrationsPerAddressPerHour>},
    {"hash_ops", 1, 100, &Set<unsigned long long, &Config::hashOps>},
    {"hash_memory_kib", 8, 4194304, &Set<size_t, &Config::hashMemKiB>},
    {"max_concurrent_hashes", 1, 64, &Set<int, &Config::maxConcurrentHashes>},
    {"max_queued_checks", 1, 100000, &Set<int, &Config::maxQueuedChecks>},
    {"display_names_per_account", 0, 100, &Set<int, &Config::displayNamesPerAccount>},
    {"max_level", 0, 1000, &Set<int, &Config::maxLevel>},
    {"max_game_flags", 0, 1000, &Set<int, &Config::maxGameFlags>},
    {"stats_interval", 0, 31536000, &Set<int, &Config::statsIntervalSec>},
};

// Keys of earlier versions, with what replaced them.
const std::pair<const char*, const char*> kRetired[] = {
    {"attempts_per_name_per_minute",
     "was replaced by failures_per_address_and_name_per_minute (a per-name limit let anyone lock a player out)"},
};

// Only plain decimal digits pass, so "-1", "+5", "0x10" and an empty text fail; at most 18 digits
// keeps the value below 10^18, well inside unsigned long long, so the caller's range check sees
// the true number.
bool ParseNumber(const std::string& text, unsigned long long& out) {
  if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  out = std::stoull(text);
  return true;
}

// A numeric IPv4 or IPv6 address passes; a host name such as "localhost" fails, since inet_pton
// resolves nothing. The 16-byte buffer holds an IPv6 address, the larger of the two.
bool ValidBindAddress(const std::string& a) {
  unsigned char buf[16];
  return inet_pton(AF_INET, a.c_str(), buf) == 1 || inet_pton(AF_INET6, a.c_str(), buf) == 1;
}

}  // namespace

// Each setting is applied to cfg as soon as its line passes, so on failure cfg may already hold
// earlier lines' values; the checks across keys in ValidateConfig run only after the last line.
bool LoadConfig(const std::string& path, Config& cfg, std::string& error) {
  struct stat st {};
  // A folder is refused by name first, so it gets its own message instead of being opened as a
  // file.
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    error = path + " is a folder, not a configuration file";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  bool motdSeen = false;
  std::map<std::string, int> seen;  // key -> line
  std::string line;
  // lineNo rises with every line read, blank and comment lines included, so messages point at the
  // line as it stands in the file.
  for (int lineNo = 1; std::getline(in, line); ++lineNo) {
    // A CR LF line ending reads like LF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A "#" starts a comment only after a space or tab, so "port = 8080 # web" becomes "port =
    // 8080 " while "motd = Room#4" keeps its "#"; index 0 is skipped, and a line starting with "#"
    // is dropped below.
    for (size_t i = 1; i < line.size(); ++i)
      if (line[i] == '#' && (line[i - 1] == ' ' || line[i - 1] == '\t')) {
        line.erase(i);
        break;
      }
    const std::string trimmed = media::Trim(line);
    if (trimmed.empty() || trimmed[0] == '#') continue;
    const std::string where = path + ":" + std::to_string(lineNo) + ": ";
    // The first "=" splits key from value, so a value may hold further "=" signs; keys are
    // compared in lower case.
    const size_t eq = trimmed.find('=');
    if (eq == std::string::npos) {
      error = where + "expected key = value";
      return false;
    }
    const std::string key = media::Lower(media::Trim(trimmed.substr(0, eq)));
    const std::string value = media::Trim(trimmed.substr(eq + 1));
    // motd may repeat: its first line in the file drops the built-in lines and each motd line adds
    // one, so two motd lines give a two-line message; motd stays out of seen, so repeats are no
    // error.
    if (key == "motd") {
      if (!motdSeen) cfg.motd.clear();
      motdSeen = true;
      cfg.motd.push_back(value);
      continue;
    }
    // Any other key may appear once; seen keeps its first line number for the message.
    if (!seen.emplace(key, lineNo).second) {
      error = where + key + " is given twice (first on line " + std::to_string(seen[key]) + ")";
      return false;
    }
    // database and database_url both set cfg.database; seen holds every key met so far, so
    // whichever of the two comes second is refused.
    if (key == "database_url" || key == "database") {
      // One database: a file (database) or a PostgreSQL URL (database_url).
      const std::string other = key == "database" ? "database_url" : "database";
      if (seen.count(other)) {
        error = where + "give database or database_url, not both";
        return false;
      }
      if (key == "database_url" && value.rfind("postgresql://", 0) != 0 && value.rfind("postgres://", 0) != 0) {
        error = where + "database_url needs a postgresql:// URL";
        return false;
      }
    }
    if (key == "database_url") {
      cfg.database = value;
      continue;
    }
    if (key == "trusted_proxies") {
      cfg.trustedProxies.clear();
      for (size_t at = 0; at <= value.size();) {
        const size_t comma = std::min(value.find(',', at), value.size());
        const std::string a = media::Trim(value.substr(at, comma - at));
        at = comma + 1;
        if (!ValidBindAddress(a)) {
          error = where + "trusted_proxies needs numeric addresses separated by commas, not \"" + a + "\"";
          return false;
        }
        cfg.trustedProxies.push_back(a);
      }
      continue;
    }
    if (key == "database" || key == "bind" || key == "access_log" || key == "audit_log") {
      // access_log and audit_log may be empty, meaning no log; database and bind may not.
      if (value.empty() && (key == "database" || key == "bind")) {
        error = where + key + " needs a value";
        return false;
      }
      if (key == "bind" && !ValidBindAddress(value)) {
        error = where + "bind needs a numeric IPv4 or IPv6 address (\"::\" for both), not \"" + value + "\"";
        return false;
      }
      (key == "database" ? cfg.database : key == "bind" ? cfg.bindAddress : key == "access_log" ? cfg.accessLog
                                                                                                  : cfg.auditLog) = value;
      continue;
    }
    // Whatever is left must be numeric; a name missing from kNumbers is looked up in kRetired so
    // an old key gets its replacement named, and anything else is unknown.
    const NumberKey* number = nullptr;
    for (const NumberKey& n : kNumbers)
      if (key == n.key) number = &n;
    if (!number) {
      for (const auto& [old, why] : kRetired)
        if (key == old) {
          error = where + key + " " + why;
          return false;
        }
      error = where + "unknown key " + key;
      return false;
    }
    unsigned long long n = 0;
    // For example "threads = 0" parses but is below the minimum of 1, so the message gives the
    // range 1 to 64.
    if (!ParseNumber(value, n) || n < number->min || n > number->max) {
      error = where + key + " must be a whole number from " + std::to_string(number->min) + " to " +
              std::to_string(number->max) + ", not \"" + value + "\"";
      return false;
    }
    number->set(cfg, n);
  }
  // The comma expression puts the path before ValidateConfig's message and still yields false.
  return ValidateConfig(cfg, error) || (error = path + ": " + error, false);
}

// Checks the finished configuration whatever its source: every numeric field against its kNumbers
// range, then the bind address, the database and the relations between fields.
bool ValidateConfig(const Config& cfg, std::string& error) {
  // Values set in code or on the command line pass the same ranges.
  const unsigned long long values[] = {
      static_cast<unsigned long long>(cfg.port), static_cast<unsigned long long>(cfg.threads),
      static_cast<unsigned long long>(cfg.maxConnections), static_cast<unsigned long long>(cfg.maxConnectionsPerAddress),
      static_cast<unsigned long long>(cfg.connectionTimeoutSec), static_cast<unsigned long long>(cfg.requestTimeoutSec),
      cfg.maxRequestBytes, static_cast<unsigned long long>(cfg.attemptsPerAddressPerMinute),
      static_cast<unsigned long long>(cfg.failuresPerAddressPerMinute),
      static_cast<unsigned long long>(cfg.failuresPerAddressAndNamePerMinute),
      static_cast<unsigned long long>(cfg.registrationsPerAddressPerHour), cfg.hashOps, cfg.hashMemKiB,
      static_cast<unsigned long long>(cfg.maxConcurrentHashes), static_cast<unsigned long long>(cfg.maxQueuedChecks),
      static_cast<unsigned long long>(cfg.displayNamesPerAccount), static_cast<unsigned long long>(cfg.maxLevel),
      static_cast<unsigned long long>(cfg.maxGameFlags), static_cast<unsigned long long>(cfg.statsIntervalSec)};
  // values must list the fields in kNumbers order, since entry i is checked against kNumbers[i];
  // the assertion catches a missing or extra entry but not two swapped ones.
  static_assert(sizeof values / sizeof values[0] == sizeof kNumbers / sizeof kNumbers[0], "one value per key");
  for (size_t i = 0; i < sizeof kNumbers / sizeof kNumbers[0]; ++i) {
    const NumberKey& k = kNumbers[i];
    // Negative ints wrap to huge values and fail the upper bound.
    if (values[i] < k.min || values[i] > k.max) {
      error = std::string(k.key) + " must be from " + std::to_string(k.min) + " to " + std::to_string(k.max);
      return false;
    }
  }
  // The default "::" passes this check.
  if (!ValidBindAddress(cfg.bindAddress)) {
    error = "bind needs a numeric IPv4 or IPv6 address, not \"" + cfg.bindAddress + "\"";
    return false;
  }
  if (cfg.database.empty()) {
    error = "database needs a value";
    return false;
  }
  // With the defaults, 16 per address against 1000 in total, this passes.
  if (cfg.maxConnectionsPerAddress > cfg.maxConnections) {
    error = "max_connections_per_address (" + std::to_string(cfg.maxConnectionsPerAddress) +
            ") must not exceed max_connections (" + std::to_string(cfg.maxConnections) + ")";
    return false;
  }
  if (cfg.maxConnections < cfg.threads) {
    error = "max_connections (" + std::to_string(cfg.maxConnections) + ") must be at least threads (" +
            std::to_string(cfg.threads) + "): each polling thread takes a share";
    return false;
  }
  // All hashes at once must fit in memory a server can plausibly give.
  const unsigned long long totalKiB = cfg.hashMemKiB * static_cast<unsigned long long>(cfg.maxConcurrentHashes);
  // 8 x 1024 x 1024 KiB is 8 GiB; the defaults, 65536 KiB x 2, give 128 MiB, while 1048576 KiB x
  // 16 give 16384 MiB and are refused. The product cannot overflow, being at most 4194304 x 64.
  if (totalKiB > 8ULL * 1024 * 1024) {
    error = "hash_memory_kib x max_concurrent_hashes is " + std::to_string(totalKiB / 1024) +
            " MiB; at most 8192 MiB: lower hash_memory_kib or max_concurrent_hashes";
    return false;
  }
  return true;
}

// For each of the three settings that names a file, the folder must exist and be writable and
// searchable by this user, and the path must not be a folder; a file that does not exist yet
// passes.
bool CheckPaths(const Config& cfg, std::string& error) {
  // "scores.db" gives ".", "/scores.db" gives "/", and "/var/lib/t/scores.db" gives "/var/lib/t".
  auto folderOf = [](const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
  };
  struct Path {
    const char* key;
    const std::string& value;
  } const paths[] = {{"database", cfg.database}, {"access_log", cfg.accessLog}, {"audit_log", cfg.auditLog}};
  for (const Path& p : paths) {
    // No file: no log, standard output, an in-memory or a server database.
    if (p.value.empty() || p.value == "-" || p.value == ":memory:" || p.value.find("://") != std::string::npos)
      continue;
    struct stat st {};
    const std::string folder = folderOf(p.value);
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      error = std::string(p.key) + ": the folder " + folder + " does not exist";
      return false;
    }
    // access checks against the real user and group IDs, the user who started the process.
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
      error = std::string(p.key) + ": the folder " + folder + " is not writable by this user";
      return false;
    }
    // A file that does not exist passes here, since stat then fails.
    if (stat(p.value.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      error = std::string(p.key) + ": " + p.value + " is a folder";
      return false;
    }
  }
  return true;
}

}  // namespace server
