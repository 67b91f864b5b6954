// Score server configuration: read from a small "key = value" file; every key
// has a default, so the server also starts without one. Every value is checked
// at start, and an error names the key (and the line) at fault.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace server {

struct Config {
  std::string bindAddress = "::";  // "::" listens on IPv6 and IPv4 at once
  int port = 80;
  std::string database = "thornwick_scores.db";  // a file, or a postgresql:// URL
  // Load balancers in front (numeric addresses): for requests they pass on,
  // the client is the address in their X-Real-IP header, and they are not
  // held to max_connections_per_address.
  std::vector<std::string> trustedProxies;
  std::vector<std::string> motd = {"Welcome to the Thornwick score server.", "Play fair, and mind the thorns."};

  // Connections: polling threads, limits, the idle time-out and the deadline
  // for a whole request (seconds; trickling bytes extends only the former).
  int threads = 4;
  int maxConnections = 1000;
  int maxConnectionsPerAddress = 16;  // IPv6: per /64 network
  int connectionTimeoutSec = 10;
  int requestTimeoutSec = 5;
  size_t maxRequestBytes = 16384;  // request line and headers together

  // Password checks (logins and uploads) per client address and minute, of
  // any outcome; failed ones per address, and per address and name (so that
  // nobody elsewhere can lock a player out); new accounts per address and hour.
  int attemptsPerAddressPerMinute = 60;
  int failuresPerAddressPerMinute = 20;
  int failuresPerAddressAndNamePerMinute = 5;
  int registrationsPerAddressPerHour = 10;

  // Password hashing (libsodium crypto_pwhash_str, argon2id): operations,
  // memory in KiB, and how many hashes run at once (each holds that memory;
  // one worker thread each); checks waiting beyond max_queued_checks are
  // answered "busy" at once.
  unsigned long long hashOps = 2;      // crypto_pwhash_OPSLIMIT_INTERACTIVE
  size_t hashMemKiB = 65536;           // crypto_pwhash_MEMLIMIT_INTERACTIVE
  int maxConcurrentHashes = 2;
  int maxQueuedChecks = 64;

  // Records: names other than the account's own that one account may show
  // its records under, and the game variants accepted (GameMode is 0 to 2).
  int displayNamesPerAccount = 3;
  int maxLevel = 0;
  int maxGameFlags = 0;

  // Logs: a path, "-" for standard output, or empty for none. The access log
  // has one line per request, the audit log one per refused login or upload.
  std::string accessLog;
  std::string auditLog = "-";
  int statsIntervalSec = 3600;  // counters to standard output; 0: only at exit
};

// Reads path into cfg (keys not in the file keep their values). False with a
// message naming the line and the key on a bad line, a value out of range, a
// key given twice or an unreadable file.
bool LoadConfig(const std::string& path, Config& cfg, std::string& error);

// Checks the values together (the file's and the command line's). False with
// a message naming the key at fault.
bool ValidateConfig(const Config& cfg, std::string& error);

// Checks that the files the configuration names can be made: the folders of
// the database and of the log files exist and are writable, and none of
// them names a folder. False with a message naming the key at fault.
bool CheckPaths(const Config& cfg, std::string& error);

}  // namespace server
