// The score service: routes, token checks, registration and password checks,
// record plausibility, and the rendered-table cache.
#include "server/service.h"

#include <sodium.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

#include "media/mstring.h"
#include "scores/scramble.h"
#include "scores/wire.h"

namespace server {

using Clock = std::chrono::steady_clock;

namespace {

constexpr size_t kMaxInput = 8192;   // hexadecimal digits of one token
constexpr size_t kMaxNameLen = 24;   // user names and record names
constexpr size_t kMinCredential = 4; // the client refuses anything shorter
constexpr size_t kMaxPassword = 128;
constexpr int kTableSize = 30;
const std::string kSanitised = scores::SanitisedChars;

std::string Week() { return std::to_string(scores::WeekNumber); }

bool IsHexToken(const std::string& s) {
  return !s.empty() && s.size() <= kMaxInput && s.size() % 2 == 0 &&
         s.find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

bool HasControl(const std::string& s) {
  for (const char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127) return true;
  }
  return false;
}

bool ValidUserName(const std::string& name) {
  return name.size() >= kMinCredential && name.size() <= kMaxNameLen && !HasControl(name) &&
         name.find('|') == std::string::npos && name.find_first_of(kSanitised) == std::string::npos;
}

bool ValidPassword(const std::string& pw) { return pw.size() >= kMinCredential && pw.size() <= kMaxPassword; }

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  size_t at = 0;
  for (;;) {
    const size_t p = s.find(sep, at);
    out.push_back(s.substr(at, p == std::string::npos ? std::string::npos : p - at));
    if (p == std::string::npos) return out;
    at = p + 1;
  }
}

// Plain non-negative decimal not above max.
bool ParseCount(const std::string& s, int64_t max, int64_t& out) {
  if (s.empty() || s.size() > 19 || s.find_first_not_of("0123456789") != std::string::npos) return false;
  uint64_t v = 0;
  for (const char c : s) v = v * 10 + static_cast<uint64_t>(c - '0');  // 19 digits fit in 64 unsigned bits
  if (v > static_cast<uint64_t>(max)) return false;
  out = static_cast<int64_t>(v);
  return true;
}

// Splits an unscrambled token "name|C..." into the name and the credentials
// token C, and checks that C holds this name and a password.
bool OpenCredentials(const std::string& name, const std::string& token, std::string& password) {
  const std::string inner = scores::Unscramble(token, scores::GameCode);
  if (inner.size() <= name.size() || inner.compare(0, name.size(), name) != 0 || inner[name.size()] != '|')
    return false;
  password = inner.substr(name.size() + 1);
  return true;
}

std::string TableKey(int week, int64_t table) { return std::to_string(week) + "/" + std::to_string(table); }

}  // namespace

// ---- record plausibility --------------------------------------------------------

bool ParseRecord(const std::string& text, scores::Scores& r, std::string& reason) {
  const std::string sep = std::string("|") + scores::BestSeparator + "|";
  const size_t at = text.find(sep);
  if (at == std::string::npos || text.find(sep, at + 1) != std::string::npos) {
    reason = "record has no statistics separator";
    return false;
  }
  const std::vector<std::string> head = Split(text.substr(0, at), '|');
  const std::vector<std::string> tail = Split(text.substr(at + sep.size()), '|');
  if (head.size() != 8 || tail.size() != 30) {
    reason = "record needs 8 fields and 30 statistics";
    return false;
  }
  const std::string name = media::Trim(head[1]);
  if (name.empty() || name.size() > kMaxNameLen || HasControl(name)) {
    reason = "record name must have 1 to 24 printable characters";
    return false;
  }
  int64_t v[8] = {};
  const int64_t max[8] = {INT64_MAX, 0, INT32_MAX, INT64_MAX, INT32_MAX, INT32_MAX, INT32_MAX, 1};
  for (int i = 0; i < 8; ++i) {
    if (i == 1) continue;
    if (!ParseCount(head[static_cast<size_t>(i)], max[i], v[i])) {
      reason = "record fields must be non-negative numbers in range";
      return false;
    }
  }
  for (int i = 0; i < 30; ++i) {
    int64_t b = 0;
    if (!ParseCount(tail[static_cast<size_t>(i)], INT32_MAX, b)) {
      reason = "record statistics must be non-negative numbers in range";
      return false;
    }
    r.Best[static_cast<size_t>(i + 1)] = static_cast<int32_t>(b);
  }
  r.Score = v[0];
  r.Name = name;
  r.Badges = static_cast<int32_t>(v[2]);
  r.Timestamp = v[3];
  r.Level = static_cast<int32_t>(v[4]);
  r.GameMode = static_cast<int32_t>(v[5]);
  r.GameFlags = static_cast<int32_t>(v[6]);
  r.Quit = static_cast<int32_t>(v[7]);
  if (static_cast<int64_t>(r.GameMode) + 100LL * r.Level + 1000LL * r.GameFlags > INT32_MAX) {
    reason = "record names a table out of range";
    return false;
  }
  return true;
}

// ---- rate limits ----------------------------------------------------------------

bool RateLimiter::Allow(const std::string& key, Clock::time_point now) {
  std::lock_guard<std::mutex> lock(m_);
  if (perMinute_ <= 0) return false;
  // A spray of names or addresses must not grow the map for good: forget
  // keys idle for a minute (a full bucket again) at most once a second, and
  // refuse new keys while the map is still full after that.
  if (buckets_.size() >= kMaxKeys && now - lastPrune_ > std::chrono::seconds(1)) {
    lastPrune_ = now;
    for (auto it = buckets_.begin(); it != buckets_.end();)
      it = now - it->second.last > std::chrono::minutes(1) ? buckets_.erase(it) : std::next(it);
  }
  if (buckets_.size() >= kMaxKeys && !buckets_.count(key)) return false;
  auto [it, fresh] = buckets_.try_emplace(key, Bucket{static_cast<double>(perMinute_), now});
  Bucket& b = it->second;
  const double minutes = std::chrono::duration<double>(now - b.last).count() / 60.0;
  b.tokens = std::min(static_cast<double>(perMinute_), b.tokens + minutes * perMinute_);
  b.last = now;
  if (b.tokens < 1.0) return false;
  b.tokens -= 1.0;
  return true;
}

// ---- service --------------------------------------------------------------------

Service::Service(const Config& cfg, Store& store)
    : cfg_(cfg), store_(store), perAddress_(cfg.attemptsPerAddressPerMinute), perName_(cfg.attemptsPerNamePerMinute) {
  if (sodium_init() < 0) abort();  // no safe hashing without it
  scores::BuildDefaultKey();
  // The client splits the login reply at "|" and stops at an empty line, so
  // neither may appear inside the message; it shows at most 19 lines.
  int lines = 0;
  for (const std::string& raw : cfg_.motd) {
    std::string line;
    for (const char c : raw)
      if (c != '|' && static_cast<unsigned char>(c) >= 32) line.push_back(c);
    line = media::Trim(line);
    if (line.empty() || lines == 19) continue;
    motd_ += (lines++ ? "\n" : "") + line;
  }
  notFound_ = std::make_shared<const std::string>(
      "<HTML><HEAD><TITLE>404 Not Found</TITLE></HEAD><BODY><H1>Not Found</H1>"
      "<P>No scores here yet.</P></BODY></HTML>\n");
  for (const auto& t : store_.Tables()) tables_.insert(t);
}

Service::Counters Service::counters() {
  std::lock_guard<std::mutex> lock(countersM_);
  return counters_;
}

Reply Service::Text(int status, const std::string& text) {
  Reply r;
  r.status = status;
  r.body = std::make_shared<const std::string>(text);
  return r;
}

Reply Service::NotFound() {
  Reply r;
  r.status = 404;
  r.contentType = "text/html; charset=ISO-8859-1";
  r.body = notFound_;
  return r;
}

Reply Service::Handle(const Request& req) {
  if (req.method != "GET" && req.method != "HEAD") return Text(405, "Only GET requests are served");
  // Our client requests "//vurezar/..."; one slash or several mean the same.
  const size_t first = req.path.find_first_not_of('/');
  const std::string path = first == std::string::npos ? "/" : "/" + req.path.substr(first);
  if (path == "/vurezar/login.php") return Login(req);
  if (path == "/vurezar/scores.php") return Upload(req);
  const std::string prefix = "/vurezar/tables/";
  if (path.compare(0, prefix.size(), prefix) == 0 && path.size() > 4 && path.compare(path.size() - 4, 4, ".txt") == 0) {
    const std::vector<std::string> parts = Split(path.substr(prefix.size(), path.size() - prefix.size() - 4), '/');
    int64_t week = 0, table = 0;
    if (parts.size() == 2 && ParseCount(parts[0], INT32_MAX, week) && ParseCount(parts[1], INT32_MAX, table))
      return Table(static_cast<int>(week), table);
  }
  return NotFound();
}

Service::Check Service::CheckPassword(const std::string& name, const std::string& password, bool registerNew) {
  std::optional<std::string> hash = store_.UserHash(name);
  if (!hash && !registerNew) return Check::Wrong;

  // The gate bounds the memory of hashes in flight; a long queue means busy.
  {
    std::unique_lock<std::mutex> lock(gateM_);
    if (!gateCv_.wait_for(lock, std::chrono::seconds(5), [&] { return hashing_ < cfg_.maxConcurrentHashes; }))
      return Check::Busy;
    ++hashing_;
  }
  Check result = Check::Wrong;
  const size_t mem = cfg_.hashMemKiB * 1024;
  if (!hash) {
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), cfg_.hashOps, mem) != 0) {
      result = Check::Busy;  // out of memory
    } else if (store_.AddUser(name, out)) {
      result = Check::Registered;
    } else {
      hash = store_.UserHash(name);  // registered by a request racing with this one
    }
  }
  if (hash) {
    result = crypto_pwhash_str_verify(hash->c_str(), password.data(), password.size()) == 0 ? Check::Correct
                                                                                              : Check::Wrong;
  }
  {
    std::lock_guard<std::mutex> lock(gateM_);
    --hashing_;
  }
  gateCv_.notify_one();
  return result;
}

Reply Service::Login(const Request& req) {
  auto refuse = [&](int status, const std::string& why) {
    std::lock_guard<std::mutex> lock(countersM_);
    ++counters_.refused;
    return Text(status, "Login failed: " + why);
  };
  if (req.week != Week()) return refuse(400, "unknown week");
  if (!IsHexToken(req.input)) return refuse(400, "damaged request");
  const std::string outer = scores::Unscramble(req.input, "");
  const size_t bar = outer.rfind('|');
  if (outer == "XXX" || bar == std::string::npos) return refuse(400, "damaged request");
  const std::string name = outer.substr(0, bar);
  std::string password;
  if (!OpenCredentials(name, outer.substr(bar + 1), password)) return refuse(400, "damaged request");
  if (!ValidUserName(name)) return refuse(400, "user names need 4 to 24 plain characters");
  if (!ValidPassword(password)) return refuse(400, "passwords need 4 to 128 characters");

  const auto now = Clock::now();
  if (!perAddress_.Allow(req.address, now) || !perName_.Allow(name, now))
    return refuse(429, "too many attempts, wait a minute");

  switch (CheckPassword(name, password, true)) {
    case Check::Registered: {
      std::lock_guard<std::mutex> lock(countersM_);
      ++counters_.registrations;
      return Text(200, std::string(kWelcome) + motd_);
    }
    case Check::Correct: {
      std::lock_guard<std::mutex> lock(countersM_);
      ++counters_.logins;
      return Text(200, std::string(kPasswordCorrect) + motd_);
    }
    case Check::Busy:
      return refuse(503, "server busy, try again");
    case Check::Wrong:
      break;
  }
  return refuse(403, "wrong password");
}

Reply Service::Upload(const Request& req) {
  auto refuse = [&](int status, const std::string& why) {
    std::lock_guard<std::mutex> lock(countersM_);
    ++counters_.rejected;
    return Text(status, "Upload refused: " + why);
  };
  if (req.week != Week()) return refuse(400, "unknown week");
  if (!IsHexToken(req.input)) return refuse(400, "damaged request");
  const std::string outer = scores::Unscramble(req.input, "");
  // name | credentials token | record text
  const size_t bar1 = outer.find('|');
  const size_t bar2 = bar1 == std::string::npos ? std::string::npos : outer.find('|', bar1 + 1);
  if (outer == "XXX" || bar2 == std::string::npos) return refuse(400, "damaged request");
  const std::string name = outer.substr(0, bar1);
  std::string password;
  if (!OpenCredentials(name, outer.substr(bar1 + 1, bar2 - bar1 - 1), password) || !ValidUserName(name) ||
      !ValidPassword(password))
    return refuse(400, "damaged request");

  scores::Scores record;
  std::string reason;
  if (!ParseRecord(outer.substr(bar2 + 1), record, reason)) return refuse(400, reason);

  const auto now = Clock::now();
  if (!perAddress_.Allow(req.address, now) || !perName_.Allow(name, now))
    return refuse(429, "too many attempts, wait a minute");
  switch (CheckPassword(name, password, false)) {
    case Check::Correct:
      break;
    case Check::Busy:
      return refuse(503, "server busy, try again");
    default:
      return refuse(403, "unknown user or wrong password");
  }

  const int week = scores::WeekNumber;
  const int64_t table = static_cast<int64_t>(record.GameMode) + 100LL * record.Level + 1000LL * record.GameFlags;
  Store::PutResult put;
  {
    // Stored and uncached under one lock, so no reader caches the old table.
    std::unique_lock<std::shared_mutex> lock(cacheM_);
    put = store_.PutRecord(week, table, record, name);
    if (put == Store::PutResult::Stored) {
      cache_.erase(TableKey(week, table));
      tables_.insert({week, table});
    }
  }
  if (put == Store::PutResult::Failed) return refuse(500, "storage error");
  std::lock_guard<std::mutex> lock(countersM_);
  if (put == Store::PutResult::KeptBetter) return Text(200, "Score kept: this name has a better one in this table");
  ++counters_.stored;
  return Text(200, "Score stored in table " + std::to_string(table));
}

std::string Service::BuildTable(int week, int64_t table) {
  std::string body;
  for (const scores::Scores& r : store_.BestRecords(week, table, kTableSize)) {
    body += std::to_string(r.Score) + "|" + r.Name + "|" + std::to_string(r.Badges) + "|" +
            std::to_string(r.Timestamp) + "|" + std::to_string(r.Level) + "|" + std::to_string(r.GameMode) + "|" +
            std::to_string(r.GameFlags) + "|" + std::to_string(r.Quit) + "\n";
    for (int i = 1; i <= 30; ++i) body += std::to_string(r.Best[static_cast<size_t>(i)]) + (i < 30 ? "|" : "\n");
  }
  return body;
}

Reply Service::Table(int week, int64_t table) {
  const std::string key = TableKey(week, table);
  {
    std::shared_lock<std::shared_mutex> lock(cacheM_);
    auto it = cache_.find(key);
    if (it != cache_.end()) {
      Reply r;
      r.body = it->second;
      return r;
    }
    if (!tables_.count({week, table})) return NotFound();
  }
  std::unique_lock<std::shared_mutex> lock(cacheM_);
  auto& slot = cache_[key];
  if (!slot) slot = std::make_shared<const std::string>(BuildTable(week, table));
  Reply r;
  r.body = slot;
  return r;
}

}  // namespace server
