// The score service: turns one parsed HTTP request into one reply. It knows
// nothing of sockets, so tests and the fuzz target drive it directly.
//
// A request is answered in two steps. Begin does everything that needs
// neither a password hash nor the database (routing, token and record
// checks, rate limits, table fetches from memory) and is cheap enough for
// the connection-polling threads. A login or upload that passes comes back
// as a Check, which Finish completes on a worker thread. Handle runs both.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <utility>

#include "server/config.h"
#include "server/store.h"

namespace server {

struct Request {
  std::string method;   // "GET"
  std::string path;     // the target without its query, e.g. "//vurezar/login.php"
  std::string week;     // query argument week (any case); empty when absent
  std::string input;    // query argument input (any case); empty when absent
  std::string address;  // the client's address, for the rate limits and logs
};

struct Reply {
  int status = 200;
  std::string contentType = "text/plain; charset=ISO-8859-1";
  std::shared_ptr<const std::string> body;  // shared: cached tables are not copied
  std::string account;                      // the name a login or upload gave, for the access log
};

// A login or upload that passed the cheap checks and waits for its password
// check. It holds one reserved failure from each failure budget, given back
// when the check does not fail.
struct Check {
  enum class Kind { Login, Upload } kind = Kind::Login;
  std::string name, password, address, addressKey;
  scores::Scores record;  // uploads: already checked, name in its stored form
  int64_t table = 0;
};

// Attempts per key within a sliding window, for the rate limits.
// At most maxKeys keys are kept; a new key in a full table pushes out the
// least recently used one, so a full table never refuses anyone.
class RateLimiter {
 public:
  static constexpr size_t kMaxKeys = 100000;
  RateLimiter(int perWindow, std::chrono::seconds window, size_t maxKeys = kMaxKeys)
      : perWindow_(perWindow), window_(window), maxKeys_(maxKeys) {}
  // True when one more attempt is allowed now (and counts it).
  bool Allow(const std::string& key, std::chrono::steady_clock::time_point now);
  // Gives back one attempt counted by Allow; a key whose bucket is full
  // again is forgotten.
  void Refund(const std::string& key);
  size_t size();

 private:
  struct Bucket {
    double tokens;
    std::chrono::steady_clock::time_point last;
    std::list<std::string>::iterator use;  // its place in order_
  };
  int perWindow_;
  std::chrono::seconds window_;
  size_t maxKeys_;
  std::mutex m_;
  std::unordered_map<std::string, Bucket> buckets_;
  std::list<std::string> order_;  // most recently used first
};

class Service {
 public:
  // The store must stay open for the service's life.
  Service(const Config& cfg, Store& store);

  // Begin and, when it hands back a check, Finish in this thread.
  Reply Handle(const Request& req);
  // The reply, or nothing with check filled in for Finish.
  std::optional<Reply> Begin(const Request& req, Check& check);
  // Hashing and the database: for worker threads.
  Reply Finish(Check& check);
  // The answer to a check that will not be run (queue full, stopping).
  Reply Busy(Check& check);

  // Rebuilds every cached table from the database; false (the tables kept
  // as they were) when it cannot be read.
  bool Reload();
  // Reloads when another process (another instance, the admin commands)
  // changed the database since the last call; true when it did.
  bool ReloadIfChanged();

  // Receives one line per refused login or upload (address, name, reason),
  // up to kAuditLinesPerAddressPerMinute per address and kAuditLinesPerMinute
  // in all; the refusals beyond are counted for SummariseAudit.
  void SetAuditSink(std::function<void(const std::string&)> sink) { audit_ = std::move(sink); }
  // One line with the number of refusals not logged since the last call and
  // the addresses most of them came from (nothing when there were none).
  void SummariseAudit();
  static constexpr int kAuditLinesPerAddressPerMinute = 30;
  static constexpr int kAuditLinesPerMinute = 1200;

  // Texts of the replies (the client reads the first words of a login reply).
  static constexpr const char* kWelcome = "Welcome!|";
  static constexpr const char* kPasswordCorrect = "Password Correct|";

  // Counters, for the log and the tests.
  struct Counters {
    uint64_t logins = 0, registrations = 0, refused = 0, stored = 0, rejected = 0, busy = 0;
  };
  Counters counters();

 private:
  std::optional<Reply> BeginLogin(const Request& req, Check& check);
  std::optional<Reply> BeginUpload(const Request& req, Check& check);
  std::optional<Reply> Reserve(Check& check);
  void GiveBack(const Check& check);
  Reply FinishLogin(Check& check);
  Reply FinishUpload(Check& check);
  Reply Table(int week, int64_t table);
  Reply Text(int status, const std::string& text);
  Reply NotFound();
  Reply Refused(const Check& check, int status, const std::string& why);
  Reply Unavailable(Check& check);
  void Audit(const std::string& what, const std::string& address, const std::string& name, const std::string& why);

  class HashSlot;
  // True when the password matches the hash. Waits for a hashing slot.
  bool Verify(const std::string& hash, const std::string& password);
  std::optional<std::string> MakeHash(const std::string& password);

  std::optional<std::string> BuildTable(int week, int64_t table);
  bool RebuildTable(int week, int64_t table);

  const Config cfg_;
  Store& store_;
  std::string motd_;
  std::shared_ptr<const std::string> notFound_;
  RateLimiter attempts_, failures_, failuresByName_, registrations_;
  std::function<void(const std::string&)> audit_;
  std::string dummyHash_;  // checked for names without an account

  // Refusals not written to the audit log, in all and per address.
  static constexpr size_t kMaxSummaryAddresses = 1000;
  RateLimiter auditPerAddress_, auditAll_;
  std::mutex auditM_;
  uint64_t unlogged_ = 0;
  std::map<std::string, uint64_t> unloggedBy_;

  // At most cfg_.maxConcurrentHashes hashes at a time: each holds its memory.
  std::mutex gateM_;
  std::condition_variable gateCv_;
  int hashing_ = 0;

  // Rendered tables: every table that holds a shown record, and only those,
  // so a fetch never waits for the database and junk requests cannot grow
  // it. Rebuilt (under rebuildM_, so a slower rebuild never overwrites a
  // newer one) after each stored record and on outside changes.
  std::shared_mutex cacheM_;
  std::map<std::pair<int, int64_t>, std::shared_ptr<const std::string>> cache_;
  std::mutex rebuildM_;
  int64_t dataVersion_ = -1;

  std::mutex countersM_;
  Counters counters_;
};

// Exposed for tests: splits a record text (the score, the name, six fields,
// the separator, the thirty statistics; the name may hold "|") and checks it
// against what a game can produce. False with a reason when it cannot be a
// game's record. The name comes back in its stored form (SafeName).
bool ParseRecord(const std::string& text, const Config& cfg, scores::Scores& out, std::string& reason);

// A record name as stored and shown: blanks for control characters, "!" for
// "|", "(" and ")" for "<" and ">", trimmed, at most 24 characters.
std::string SafeName(const std::string& name);

// Names of new (or renamed) accounts: 4 to 24 characters, none of them a
// control character, "|", "<", ">" or one the game replaces by "_".
bool ValidUserName(const std::string& name);

// The part of a client address its limits are counted by: an IPv4 address
// (also when written IPv4-mapped), or the /64 network of an IPv6 address.
std::string AddressKey(const std::string& address);

// The client of a request from peer: the address in realIp (the X-Real-IP
// header) when peer is one of the trusted proxies and realIp is an address,
// otherwise peer.
std::string ClientAddress(const Config& cfg, const std::string& peer, const std::string& realIp);
bool IsTrustedProxy(const Config& cfg, const std::string& peer);

// The week number the game sends with every request.
int CurrentWeek();

}  // namespace server
