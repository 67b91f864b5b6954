// Config file: one "key = value" per line; "#" starts a comment line; each
// "motd" line adds one line to the message of the day.
#include "server/config.h"

#include <fstream>

#include "media/mstring.h"

namespace server {

namespace {

bool ParseNumber(const std::string& text, unsigned long long& out) {
  if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  out = std::stoull(text);
  return true;
}

}  // namespace

bool LoadConfig(const std::string& path, Config& cfg, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  bool motdSeen = false;
  std::string line;
  for (int lineNo = 1; std::getline(in, line); ++lineNo) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string trimmed = media::Trim(line);
    if (trimmed.empty() || trimmed[0] == '#') continue;
    const size_t eq = trimmed.find('=');
    if (eq == std::string::npos) {
      error = path + ":" + std::to_string(lineNo) + ": expected key = value";
      return false;
    }
    const std::string key = media::Lower(media::Trim(trimmed.substr(0, eq)));
    const std::string value = media::Trim(trimmed.substr(eq + 1));
    if (key == "motd") {
      if (!motdSeen) cfg.motd.clear();
      motdSeen = true;
      cfg.motd.push_back(value);
      continue;
    }
    if (key == "database") {
      cfg.database = value;
      continue;
    }
    if (key == "bind") {
      cfg.bindAddress = value;
      continue;
    }
    unsigned long long n = 0;
    if (!ParseNumber(value, n)) {
      error = path + ":" + std::to_string(lineNo) + ": " + key + " needs a whole number";
      return false;
    }
    const int i = n > 1000000000ULL ? 1000000000 : static_cast<int>(n);
    if (key == "port") cfg.port = i;
    else if (key == "threads") cfg.threads = i;
    else if (key == "max_connections") cfg.maxConnections = i;
    else if (key == "max_connections_per_address") cfg.maxConnectionsPerAddress = i;
    else if (key == "connection_timeout") cfg.connectionTimeoutSec = i;
    else if (key == "max_request_bytes") cfg.maxRequestBytes = static_cast<size_t>(n);
    else if (key == "attempts_per_address_per_minute") cfg.attemptsPerAddressPerMinute = i;
    else if (key == "attempts_per_name_per_minute") cfg.attemptsPerNamePerMinute = i;
    else if (key == "hash_ops") cfg.hashOps = n;
    else if (key == "hash_memory_kib") cfg.hashMemKiB = static_cast<size_t>(n);
    else if (key == "max_concurrent_hashes") cfg.maxConcurrentHashes = i;
    else {
      error = path + ":" + std::to_string(lineNo) + ": unknown key " + key;
      return false;
    }
  }
  return true;
}

}  // namespace server
