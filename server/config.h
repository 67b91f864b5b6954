// Score server configuration: read from a small "key = value" file; every key
// has a default, so the server also starts without one.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace server {

struct Config {
  std::string bindAddress = "0.0.0.0";
  int port = 80;
  std::string database = "thornwick_scores.db";
  std::vector<std::string> motd = {"Welcome to the Thornwick score server.", "Play fair, and mind the thorns."};

  // Connections: worker threads, limits and the idle time-out (seconds).
  int threads = 4;
  int maxConnections = 1000;
  int maxConnectionsPerAddress = 64;
  int connectionTimeoutSec = 10;
  size_t maxRequestBytes = 16384;  // request line and headers together

  // Logins and uploads (both check a password): attempts per minute.
  int attemptsPerAddressPerMinute = 60;
  int attemptsPerNamePerMinute = 12;

  // Password hashing (libsodium crypto_pwhash_str): operations, memory in
  // KiB, and how many hashes may run at once (each holds that memory).
  unsigned long long hashOps = 2;      // crypto_pwhash_OPSLIMIT_INTERACTIVE
  size_t hashMemKiB = 65536;           // crypto_pwhash_MEMLIMIT_INTERACTIVE
  int maxConcurrentHashes = 2;
};

// Reads path into cfg (keys not in the file keep their values). False with a
// message naming the line on a bad line or an unreadable file.
bool LoadConfig(const std::string& path, Config& cfg, std::string& error);

}  // namespace server
