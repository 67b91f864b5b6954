// The score service: turns one parsed HTTP request into one reply. It knows
// nothing of sockets, so tests and the fuzz target drive it directly.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <string>
#include <unordered_map>

#include "server/config.h"
#include "server/store.h"

namespace server {

struct Request {
  std::string method;   // "GET"
  std::string path;     // the target without its query, e.g. "//vurezar/login.php"
  std::string week;     // query argument week (any case); empty when absent
  std::string input;    // query argument input (any case); empty when absent
  std::string address;  // the client's address, for the rate limits
};

struct Reply {
  int status = 200;
  std::string contentType = "text/plain; charset=ISO-8859-1";
  std::shared_ptr<const std::string> body;  // shared: cached tables are not copied
};

// Attempts per key within a sliding minute, for the login rate limits.
class RateLimiter {
 public:
  explicit RateLimiter(int perMinute) : perMinute_(perMinute) {}
  // True when one more attempt is allowed now (and counts it).
  bool Allow(const std::string& key, std::chrono::steady_clock::time_point now);

 private:
  struct Bucket {
    double tokens;
    std::chrono::steady_clock::time_point last;
  };
  static constexpr size_t kMaxKeys = 100000;
  int perMinute_;
  std::chrono::steady_clock::time_point lastPrune_{};
  std::mutex m_;
  std::unordered_map<std::string, Bucket> buckets_;
};

class Service {
 public:
  // The store must stay open for the service's life.
  Service(const Config& cfg, Store& store);

  Reply Handle(const Request& req);

  // Texts of the replies (the client reads the first words of a login reply).
  static constexpr const char* kWelcome = "Welcome!|";
  static constexpr const char* kPasswordCorrect = "Password Correct|";

  // Counters, for the log and the tests.
  struct Counters {
    uint64_t logins = 0, registrations = 0, refused = 0, stored = 0, rejected = 0;
  };
  Counters counters();

 private:
  Reply Login(const Request& req);
  Reply Upload(const Request& req);
  Reply Table(int week, int64_t table);
  Reply Text(int status, const std::string& text);
  Reply NotFound();

  // Checks a password against its user's hash, or registers the user when
  // registerNew is true and the name is free. Runs under the hashing gate.
  enum class Check { Correct, Registered, Wrong, Busy };
  Check CheckPassword(const std::string& name, const std::string& password, bool registerNew);

  std::string BuildTable(int week, int64_t table);

  const Config cfg_;
  Store& store_;
  std::string motd_;
  std::shared_ptr<const std::string> notFound_;
  RateLimiter perAddress_, perName_;

  // At most cfg_.maxConcurrentHashes hashes at a time: each holds its memory.
  std::mutex gateM_;
  std::condition_variable gateCv_;
  int hashing_ = 0;

  // Rendered tables, dropped when a record is stored in them. Only tables that
  // hold records are cached, so the cache cannot grow with junk requests.
  std::shared_mutex cacheM_;
  std::unordered_map<std::string, std::shared_ptr<const std::string>> cache_;
  std::set<std::pair<int, int64_t>> tables_;

  std::mutex countersM_;
  Counters counters_;
};

// Exposed for tests: splits a record text (eight fields, the separator, the
// thirty statistics) and checks it. False with a reason when it is malformed.
bool ParseRecord(const std::string& text, scores::Scores& out, std::string& reason);

}  // namespace server
