// The score service: routes, token checks, registration and password checks,
// record plausibility, rate limits, and the rendered-table cache.
#include "server/service.h"

#include <arpa/inet.h>
#include <sodium.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "media/base/mstring.h"
#include "server/logs.h"
#include "server/names.h"
#include "scores/scramble.h"
#include "scores/wire.h"

namespace server {

using Clock = std::chrono::steady_clock;

namespace {

constexpr size_t kMaxInput = 8192;    // hexadecimal digits of one token
constexpr size_t kMaxNameLen = scores::MaxNameLength;  // user names and shown record names
constexpr size_t kMinCredential = 4;  // the client refuses anything shorter
constexpr size_t kMaxPassword = scores::MaxPasswordLength;
constexpr int kTableSize = 30;
constexpr int kMaxGameMode = 2;           // Path A, Path B, Random
constexpr int64_t kMaxBadges = 0xFFFF;    // sixteen badges
constexpr int kFirstYear = 2000;          // no record of this game is older
// How far a game can get. Its frame loop waits for a 32-bit millisecond
// clock to pass the end of the last frame, so no game outlives the clock's
// wrap (2^31 ms, about 24.8 days); frames are paced at least 14 ms apart,
// the course moves at most 20 pixels a frame and spike columns stand 110
// pixels apart, and each column is passed once. The score itself is a
// 32-bit integer in the game.
constexpr int64_t kMaxGameMs = int64_t{1} << 31;
constexpr int64_t kMinFrameMs = 14, kMaxSpeedPx = 20, kColumnSpacingPx = 110;
constexpr int64_t kMaxPasses = kMaxGameMs / kMinFrameMs * kMaxSpeedPx / kColumnSpacingPx;  // 27,889,398
constexpr int64_t kMaxScore = INT32_MAX;
// Characters the game replaces by "_" in credentials, and the ones that
// would break a table or a page.
const std::string kSanitised = scores::SanitisedChars;

bool IsHexToken(const std::string& s) {
  return !s.empty() && s.size() <= kMaxInput && s.size() % 2 == 0 &&
         s.find_first_not_of("0123456789ABCDEF") == std::string::npos;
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

// The date-stamp encoding of a moment: 12 months of 31 days a year.
int64_t Stamp(int64_t year, int64_t month, int64_t day, int64_t h, int64_t m, int64_t s) {
  return ((((year * 12 + month) * 31 + day) * 24 + h) * 60 + m) * 60 + s;
}

// The most points P passes and S shots can give: the k-th pass gives at most
// (combo + close bonus) x run = (k + 5) k, a shot at most 350.
unsigned __int128 MaxPoints(int64_t passes, int64_t shots) {
  const auto p = static_cast<unsigned __int128>(passes);
  return p * (p + 1) * (2 * p + 1) / 6 + 5 * p * (p + 1) / 2 + 350 * static_cast<unsigned __int128>(shots);
}


}  // namespace

int CurrentWeek() { return scores::WeekNumber; }

std::string SafeName(const std::string& name) {
  std::string out;
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u == 0xAD) continue;  // the soft hyphen shows nothing
    if (IsControlByte(u) || u == 0xA0) c = ' ';
    else if (c == '|') c = '!';
    else if (c == '<') c = '(';
    else if (c == '>') c = ')';
    out.push_back(c);
  }
  out = media::Trim(out);
  if (out.size() > kMaxNameLen) out = media::Trim(out.substr(0, kMaxNameLen));
  return out;
}

// The names logins are accepted for: "<" and ">" are allowed here only so
// that accounts made before they were refused can still log in. A name
// must show something (its likeness key is not empty).
static bool LoginName(const std::string& name) {
  return name.size() >= kMinCredential && name.size() <= kMaxNameLen && !HasControlByte(name) &&
         name.find('|') == std::string::npos && name.find_first_of(kSanitised) == std::string::npos &&
         !NameKey(name).empty();
}

bool ValidUserName(const std::string& name) { return LoginName(name) && name.find_first_of("<>") == std::string::npos; }

std::string AddressKey(const std::string& address) {
  in6_addr a6{};
  if (inet_pton(AF_INET6, address.c_str(), &a6) != 1) return address;  // IPv4, or not an address
  static const unsigned char kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  char buf[INET6_ADDRSTRLEN] = "";
  if (std::equal(kMapped, kMapped + 12, a6.s6_addr)) {
    inet_ntop(AF_INET, a6.s6_addr + 12, buf, sizeof buf);
    return buf;
  }
  std::fill(a6.s6_addr + 8, a6.s6_addr + 16, 0);  // one household or host: its /64
  inet_ntop(AF_INET6, &a6, buf, sizeof buf);
  return std::string(buf) + "/64";
}

bool IsTrustedProxy(const Config& cfg, const std::string& peer) {
  const std::string key = AddressKey(peer);
  return std::any_of(cfg.trustedProxies.begin(), cfg.trustedProxies.end(),
                     [&](const std::string& p) { return p == peer || AddressKey(p) == key; });
}

std::string ClientAddress(const Config& cfg, const std::string& peer, const std::string& realIp) {
  unsigned char buf[16];
  const bool address = inet_pton(AF_INET, realIp.c_str(), buf) == 1 || inet_pton(AF_INET6, realIp.c_str(), buf) == 1;
  return address && IsTrustedProxy(cfg, peer) ? realIp : peer;
}

// ---- record plausibility --------------------------------------------------------

bool ParseRecord(const std::string& text, const Config& cfg, scores::Scores& r, std::string& reason) {
  const std::string sep = std::string("|") + scores::BestSeparator + "|";
  // The statistics hold only digits and "|", so the last separator is the one.
  const size_t at = text.rfind(sep);
  if (at == std::string::npos) {
    reason = "record has no statistics separator";
    return false;
  }
  const std::vector<std::string> head = Split(text.substr(0, at), '|');
  const std::vector<std::string> tail = Split(text.substr(at + sep.size()), '|');
  if (head.size() < 8 || tail.size() != 30) {
    reason = "record needs 8 fields and 30 statistics";
    return false;
  }
  // The name is everything between the score and the last six fields: the
  // name entry takes "|" like any other character.
  std::string name = head[1];
  for (size_t i = 2; i + 6 < head.size(); ++i) name += "|" + head[i];
  const std::vector<std::string> fields = {head[0], head[head.size() - 6], head[head.size() - 5],
                                           head[head.size() - 4], head[head.size() - 3], head[head.size() - 2],
                                           head[head.size() - 1]};
  // score, badges, stamp, level, mode, flags, quit
  const int64_t max[7] = {kMaxScore, kMaxBadges, INT64_MAX, cfg.maxLevel, kMaxGameMode, cfg.maxGameFlags, 1};
  int64_t v[7] = {};
  for (int i = 0; i < 7; ++i) {
    if (!ParseCount(fields[static_cast<size_t>(i)], max[i], v[i])) {
      reason = i >= 3 && i <= 5 ? "record names a table this game does not have"
                                : "record fields must be numbers a game can produce";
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
  r.Name = SafeName(name);
  r.Badges = static_cast<int32_t>(v[1]);
  r.Timestamp = v[2];
  r.Level = static_cast<int32_t>(v[3]);
  r.GameMode = static_cast<int32_t>(v[4]);
  r.GameFlags = static_cast<int32_t>(v[5]);
  r.Quit = static_cast<int32_t>(v[6]);

  // A date between the first year and the end of next year (clocks differ).
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  if (r.Timestamp < Stamp(kFirstYear, 1, 1, 0, 0, 0) || r.Timestamp > Stamp(utc.tm_year + 1901, 12, 31, 23, 59, 59)) {
    reason = "record date is not one a game can have";
    return false;
  }
  // Statistics 6 (spikes passed), 2 and 3 (best combo and run, never more
  // than the passes) and 4 (shots: each costs 64 points of pass charge) bound
  // the score.
  const int64_t passes = r.Best[6], shots = r.Best[4];
  const unsigned __int128 passPoints = MaxPoints(passes, 0);
  if (passes > kMaxPasses || r.Best[2] > passes || r.Best[3] > passes || static_cast<unsigned __int128>(shots) * 64 > passPoints ||
      static_cast<unsigned __int128>(r.Score) > MaxPoints(passes, shots)) {
    reason = "record score is more than its game could make";
    return false;
  }
  return true;
}

// ---- rate limits ----------------------------------------------------------------

bool RateLimiter::Allow(const std::string& key, Clock::time_point now) {
  std::lock_guard<std::mutex> lock(m_);
  if (perWindow_ <= 0) return false;
  auto it = buckets_.find(key);
  if (it == buckets_.end()) {
    // A spray of names or addresses must neither grow the table for good
    // nor lock anyone new out: a full table forgets its least recently used
    // key (after a window without use its bucket would be full again).
    if (buckets_.size() >= maxKeys_) {
      buckets_.erase(order_.back());
      order_.pop_back();
    }
    order_.push_front(key);
    it = buckets_.emplace(key, Bucket{static_cast<double>(perWindow_), now, order_.begin()}).first;
  } else {
    order_.splice(order_.begin(), order_, it->second.use);
  }
  Bucket& b = it->second;
  const double windows = std::chrono::duration<double>(now - b.last).count() / static_cast<double>(window_.count());
  b.tokens = std::min(static_cast<double>(perWindow_), b.tokens + windows * perWindow_);
  b.last = now;
  if (b.tokens < 1.0) return false;
  b.tokens -= 1.0;
  return true;
}

void RateLimiter::Refund(const std::string& key) {
  std::lock_guard<std::mutex> lock(m_);
  auto it = buckets_.find(key);
  if (it == buckets_.end()) return;
  it->second.tokens += 1.0;
  // A full bucket is the same as none: a request that cost nothing in the
  // end leaves no key behind.
  if (it->second.tokens >= static_cast<double>(perWindow_)) {
    order_.erase(it->second.use);
    buckets_.erase(it);
  }
}

size_t RateLimiter::size() {
  std::lock_guard<std::mutex> lock(m_);
  return buckets_.size();
}

// ---- service --------------------------------------------------------------------

Service::Service(const Config& cfg, Store& store)
    : cfg_(cfg),
      store_(store),
      attempts_(cfg.attemptsPerAddressPerMinute, std::chrono::minutes(1)),
      failures_(cfg.failuresPerAddressPerMinute, std::chrono::minutes(1)),
      failuresByName_(cfg.failuresPerAddressAndNamePerMinute, std::chrono::minutes(1)),
      registrations_(cfg.registrationsPerAddressPerHour, std::chrono::hours(1)),
      auditPerAddress_(kAuditLinesPerAddressPerMinute, std::chrono::minutes(1)),
      auditAll_(kAuditLinesPerMinute, std::chrono::minutes(1)) {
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
  // A hash of a random password with the configured cost, checked in place
  // of a stored one for names that have no account.
  unsigned char secret[32];
  randombytes_buf(secret, sizeof secret);
  char dummy[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(dummy, reinterpret_cast<const char*>(secret), sizeof secret, cfg_.hashOps,
                        cfg_.hashMemKiB * 1024) != 0)
    abort();  // the configured cost was checked at start
  dummyHash_ = dummy;
  dataVersion_ = store_.DataVersion();
  Reload();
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

void Service::Audit(const std::string& what, const std::string& address, const std::string& name,
                    const std::string& why) {
  if (!audit_) return;
  // Refusals come as fast as anyone can send requests: each address (and
  // all together) may write only so many lines; the rest are counted and
  // summarised by SummariseAudit.
  const auto now = Clock::now();
  const std::string key = AddressKey(address);
  if (!auditPerAddress_.Allow(key, now) || !auditAll_.Allow("", now)) {
    std::lock_guard<std::mutex> lock(auditM_);
    ++unlogged_;
    if (unloggedBy_.size() < kMaxSummaryAddresses || unloggedBy_.count(key)) ++unloggedBy_[key];
    return;
  }
  audit_(what + " refused address=" + LogField(address, 64) + " name=\"" + LogField(name, 64) + "\" reason=\"" +
         LogField(why, 200) + "\"");
}

void Service::SummariseAudit() {
  uint64_t total = 0;
  std::map<std::string, uint64_t> by;
  {
    std::lock_guard<std::mutex> lock(auditM_);
    total = unlogged_;
    unlogged_ = 0;
    by.swap(unloggedBy_);
  }
  if (total == 0 || !audit_) return;
  std::vector<std::pair<uint64_t, std::string>> top;
  for (const auto& [key, n] : by) top.emplace_back(n, key);
  std::sort(top.begin(), top.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::string line = "refusals not logged one by one: " + std::to_string(total) + "; most from";
  for (size_t i = 0; i < top.size() && i < 5; ++i)
    line += " address=" + LogField(top[i].second, 64) + " count=" + std::to_string(top[i].first);
  audit_(line);
}

Reply Service::Handle(const Request& req) {
  Check check;
  std::optional<Reply> now = Begin(req, check);
  return now ? *now : Finish(check);
}

std::optional<Reply> Service::Begin(const Request& req, Check& check) {
  if (req.method != "GET" && req.method != "HEAD") return Text(405, "Only GET requests are served");
  // Our client requests "//vurezar/..."; one slash or several mean the same.
  const size_t first = req.path.find_first_not_of('/');
  const std::string path = first == std::string::npos ? "/" : "/" + req.path.substr(first);
  const bool login = path == "/vurezar/login.php", upload = path == "/vurezar/scores.php";
  if (login || upload) {
    // HEAD is for looking, never for registering or storing.
    if (req.method != "GET") return Text(405, login ? "Login failed: use GET" : "Upload refused: use GET");
    return login ? BeginLogin(req, check) : BeginUpload(req, check);
  }
  const std::string prefix = "/vurezar/tables/";
  if (path.compare(0, prefix.size(), prefix) == 0 && path.size() > 4 && path.compare(path.size() - 4, 4, ".txt") == 0) {
    const std::vector<std::string> parts = Split(path.substr(prefix.size(), path.size() - prefix.size() - 4), '/');
    int64_t week = 0, table = 0;
    if (parts.size() == 2 && ParseCount(parts[0], INT32_MAX, week) && ParseCount(parts[1], INT32_MAX, table))
      return Table(static_cast<int>(week), table);
  }
  return NotFound();
}

// Counts the attempt and reserves one failure from each failure budget.
std::optional<Reply> Service::Reserve(Check& check) {
  auto refuse = [&](int status, const std::string& why) { return Refused(check, status, why); };
  const auto now = Clock::now();
  check.addressKey = AddressKey(check.address);
  if (!attempts_.Allow(check.addressKey, now)) return refuse(429, "too many attempts, wait a minute");
  // The per-address budget first: a request it refuses never takes a key
  // of the larger per-(address, name) table.
  if (!failures_.Allow(check.addressKey, now)) return refuse(429, "too many failed attempts, wait a minute");
  const std::string byName = check.addressKey + "\n" + NameKey(check.name);
  if (!failuresByName_.Allow(byName, now)) {
    failures_.Refund(check.addressKey);
    return refuse(429, "too many failed attempts, wait a minute");
  }
  return std::nullopt;
}

void Service::GiveBack(const Check& check) {
  failures_.Refund(check.addressKey);
  failuresByName_.Refund(check.addressKey + "\n" + NameKey(check.name));
}

std::optional<Reply> Service::BeginLogin(const Request& req, Check& check) {
  check.kind = Check::Kind::Login;
  check.address = req.address;
  auto refuse = [&](int status, const std::string& why) { return Refused(check, status, why); };
  if (req.week != std::to_string(CurrentWeek())) return refuse(400, "unknown week");
  if (!IsHexToken(req.input)) return refuse(400, "damaged request");
  const std::string outer = scores::Unscramble(req.input, "");
  const size_t bar = outer.rfind('|');
  if (outer == "XXX" || bar == std::string::npos) return refuse(400, "damaged request");
  check.name = outer.substr(0, bar);
  if (!OpenCredentials(check.name, outer.substr(bar + 1), check.password)) return refuse(400, "damaged request");
  if (!LoginName(check.name)) return refuse(400, "user names need 4 to 24 plain characters");
  if (!ValidPassword(check.password)) return refuse(400, "passwords need 4 to 128 characters");
  return Reserve(check);
}

std::optional<Reply> Service::BeginUpload(const Request& req, Check& check) {
  check.kind = Check::Kind::Upload;
  check.address = req.address;
  auto refuse = [&](int status, const std::string& why) { return Refused(check, status, why); };
  if (req.week != std::to_string(CurrentWeek())) return refuse(400, "unknown week");
  if (!IsHexToken(req.input)) return refuse(400, "damaged request");
  const std::string outer = scores::Unscramble(req.input, "");
  // name | credentials token | record text
  const size_t bar1 = outer.find('|');
  const size_t bar2 = bar1 == std::string::npos ? std::string::npos : outer.find('|', bar1 + 1);
  if (outer == "XXX" || bar2 == std::string::npos) return refuse(400, "damaged request");
  check.name = outer.substr(0, bar1);
  if (!OpenCredentials(check.name, outer.substr(bar1 + 1, bar2 - bar1 - 1), check.password) ||
      !LoginName(check.name) || !ValidPassword(check.password))
    return refuse(400, "damaged request");
  std::string reason;
  if (!ParseRecord(outer.substr(bar2 + 1), cfg_, check.record, reason)) return refuse(400, reason);
  check.table = static_cast<int64_t>(check.record.GameMode) + 100LL * check.record.Level +
                1000LL * check.record.GameFlags;
  return Reserve(check);
}

Reply Service::Busy(Check& check) {
  GiveBack(check);
  {
    std::lock_guard<std::mutex> lock(countersM_);
    ++counters_.busy;
  }
  Reply r = Text(503, check.kind == Check::Kind::Login ? "Login failed: server busy, try again"
                                                        : "Upload refused: server busy, try again");
  r.account = check.name;
  return r;
}

Reply Service::Finish(Check& check) {
  return check.kind == Check::Kind::Login ? FinishLogin(check) : FinishUpload(check);
}

Reply Service::Refused(const Check& check, int status, const std::string& why) {
  const bool login = check.kind == Check::Kind::Login;
  {
    std::lock_guard<std::mutex> lock(countersM_);
    ++(login ? counters_.refused : counters_.rejected);
  }
  Audit(login ? "login" : "upload", check.address, check.name, why);
  Reply r = Text(status, (login ? "Login failed: " : "Upload refused: ") + why);
  r.account = check.name;
  return r;
}

// The database did not answer, or a write did not happen: nothing was
// stored, and the player may try again.
Reply Service::Unavailable(Check& check) {
  GiveBack(check);
  return Refused(check, 503, "the score database is unavailable, try again later");
}

// Holds one of the hashing slots for its scope.
class Service::HashSlot {
 public:
  explicit HashSlot(Service& s) : s_(s) {
    std::unique_lock<std::mutex> lock(s_.gateM_);
    s_.gateCv_.wait(lock, [&] { return s_.hashing_ < s_.cfg_.maxConcurrentHashes; });
    ++s_.hashing_;
  }
  ~HashSlot() {
    {
      std::lock_guard<std::mutex> lock(s_.gateM_);
      --s_.hashing_;
    }
    s_.gateCv_.notify_one();
  }

 private:
  Service& s_;
};

bool Service::Verify(const std::string& hash, const std::string& password) {
  HashSlot slot(*this);
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

std::optional<std::string> Service::MakeHash(const std::string& password) {
  HashSlot slot(*this);
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, password.data(), password.size(), cfg_.hashOps, cfg_.hashMemKiB * 1024) != 0)
    return std::nullopt;
  return std::string(out);
}

Reply Service::FinishLogin(Check& check) {
  bool failed = false;
  std::optional<Store::User> user = store_.FindUser(check.name, failed);
  bool registered = false;
  if (failed) return Unavailable(check);
  if (!user) {
    if (!ValidUserName(check.name)) {
      GiveBack(check);
      return Refused(check, 400, "user names need 4 to 24 plain characters, no < or >");
    }
    // Registering is no failed guess: it has a budget of its own.
    if (!registrations_.Allow(check.addressKey, Clock::now())) {
      GiveBack(check);
      return Refused(check, 429, "too many new accounts from this address, wait an hour");
    }
    const std::optional<std::string> hash = MakeHash(check.password);
    if (!hash) return Busy(check);  // out of memory
    switch (store_.AddUser(check.name, *hash)) {
      case Store::AddResult::Added:
        registered = true;
        GiveBack(check);
        break;
      case Store::AddResult::Failed:
        return Unavailable(check);
      case Store::AddResult::Taken:
        registrations_.Refund(check.addressKey);
        user = store_.FindUser(check.name);  // registered by a request racing with this one
        if (!user) {
          GiveBack(check);
          return Refused(check, 403, "that name, or one like it, is taken");
        }
        break;
    }
  }
  if (!registered) {
    // Only the right password learns that the account is banned.
    if (!Verify(user->hash, check.password)) return Refused(check, 403, "wrong password");
    GiveBack(check);
    if (user->banned) return Refused(check, 403, "this account is banned");
  }
  std::lock_guard<std::mutex> lock(countersM_);
  ++(registered ? counters_.registrations : counters_.logins);
  Reply r = Text(200, std::string(registered ? kWelcome : kPasswordCorrect) + motd_);
  r.account = check.name;
  return r;
}

Reply Service::FinishUpload(Check& check) {
  bool failed = false;
  const std::optional<Store::User> user = store_.FindUser(check.name, failed);
  if (failed) return Unavailable(check);
  // An unknown name costs the same hash as a known one, so neither the
  // reply nor its time tells whether the account exists.
  if (!Verify(user ? user->hash : dummyHash_, check.password) || !user)
    return Refused(check, 403, "unknown user or wrong password");
  GiveBack(check);
  if (user->banned) return Refused(check, 403, "this account is banned");

  scores::Scores record = check.record;
  if (record.Name.empty()) record.Name = SafeName(user->name);
  const int week = CurrentWeek();
  std::string shown;
  const Store::PutResult put = store_.PutRecord(week, check.table, *user, record, cfg_.displayNamesPerAccount, shown);
  if (put == Store::PutResult::Failed) return Unavailable(check);
  if (put == Store::PutResult::Stored) RebuildTable(week, check.table);
  Reply r;
  if (put == Store::PutResult::KeptBetter) {
    r = Text(200, "Score kept: your record in this table is better");
  } else {
    {
      std::lock_guard<std::mutex> lock(countersM_);
      ++counters_.stored;
    }
    std::string text = "Score stored in table " + std::to_string(check.table);
    if (shown != record.Name) text += " under your name " + SafeName(shown) + ": " + record.Name + " belongs to another player";
    r = Text(200, text);
  }
  r.account = check.name;
  return r;
}

// ---- tables ---------------------------------------------------------------------

std::optional<std::string> Service::BuildTable(int week, int64_t table) {
  const auto records = store_.BestRecords(week, table, kTableSize);
  if (!records) return std::nullopt;
  std::string body;
  for (const scores::Scores& r : *records) {
    body += std::to_string(r.Score) + "|" + SafeName(r.Name) + "|" + std::to_string(r.Badges) + "|" +
            std::to_string(r.Timestamp) + "|" + std::to_string(r.Level) + "|" + std::to_string(r.GameMode) + "|" +
            std::to_string(r.GameFlags) + "|" + std::to_string(r.Quit) + "\n";
    for (int i = 1; i <= 30; ++i) body += std::to_string(r.Best[static_cast<size_t>(i)]) + (i < 30 ? "|" : "\n");
  }
  return body;
}

// A table the database cannot give now keeps what was served before.
bool Service::RebuildTable(int week, int64_t table) {
  std::lock_guard<std::mutex> order(rebuildM_);
  std::optional<std::string> built = BuildTable(week, table);
  if (!built) return false;
  auto body = std::make_shared<const std::string>(std::move(*built));
  std::unique_lock<std::shared_mutex> lock(cacheM_);
  if (body->empty()) cache_.erase({week, table});
  else cache_[{week, table}] = std::move(body);
  return true;
}

bool Service::Reload() {
  std::lock_guard<std::mutex> order(rebuildM_);
  std::map<std::pair<int, int64_t>, std::shared_ptr<const std::string>> fresh;
  const auto tables = store_.Tables();
  if (!tables) return false;
  for (const auto& [week, table] : *tables) {
    std::optional<std::string> body = BuildTable(week, table);
    if (!body) return false;
    if (!body->empty()) fresh[{week, table}] = std::make_shared<const std::string>(std::move(*body));
  }
  std::unique_lock<std::shared_mutex> lock(cacheM_);
  cache_.swap(fresh);
  return true;
}

bool Service::ReloadIfChanged() {
  const int64_t v = store_.DataVersion();
  bool changed = false;
  for (const auto& [week, table] : store_.ChangedTables()) {
    changed = true;
    if (!RebuildTable(week, table)) dataVersion_ = -1;  // all of them at the next call
  }
  if (v == dataVersion_) return changed;
  // Tried again at the next call when the database could not be read.
  if (Reload()) dataVersion_ = v;
  return true;
}

Reply Service::Table(int week, int64_t table) {
  std::shared_lock<std::shared_mutex> lock(cacheM_);
  auto it = cache_.find({week, table});
  if (it == cache_.end()) return NotFound();
  Reply r;
  r.body = it->second;
  return r;
}

}  // namespace server
