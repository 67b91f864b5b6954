// libFuzzer target: the score server's request handler. The input is split
// into the parts of a request; when the first byte is odd, the input field is
// scrambled from fuzzed plain text first, so that the token checks pass and
// the credential and record parsing behind them is reached. The whole input
// is also a request head for the framing check, and a name for the likeness
// key and the forms names take in logs and on the operator's terminal.
#include <sodium.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "scores/scramble.h"
#include "server/frontend.h"
#include "server/logs.h"
#include "server/names.h"
#include "server/service.h"
#include "server/store.h"

namespace {

server::Service& TheService() {
  static server::Store store;
  static server::Service* service = [] {
    std::string error;
    if (!store.Open(":memory:", error)) abort();
    server::Config cfg;
    cfg.hashOps = crypto_pwhash_OPSLIMIT_MIN;
    cfg.hashMemKiB = crypto_pwhash_MEMLIMIT_MIN / 1024;
    cfg.attemptsPerAddressPerMinute = 1000000;
    cfg.failuresPerAddressPerMinute = 1000000;
    cfg.failuresPerAddressAndNamePerMinute = 1000000;
    cfg.registrationsPerAddressPerHour = 1000000;
    cfg.maxLevel = 9;
    cfg.maxGameFlags = 9;
    return new server::Service(cfg, store);
  }();
  return *service;
}

// Next field up to a zero byte.
std::string Take(const uint8_t*& p, const uint8_t* end) {
  std::string s;
  while (p < end && *p != 0) s.push_back(static_cast<char>(*p++));
  if (p < end) ++p;
  return s;
}

// Two lines per record: eight fields, then thirty; nothing that could make
// the game take the table for a page.
void CheckTable(const std::string& body) {
  if (body.find('<') != std::string::npos || body.find('>') != std::string::npos) abort();
  size_t at = 0;
  for (int line = 0; at < body.size(); ++line) {
    const size_t nl = body.find('\n', at);
    if (nl == std::string::npos) abort();
    size_t bars = 0;
    for (size_t i = at; i < nl; ++i) bars += body[i] == '|';
    if (bars != (line % 2 == 0 ? 7u : 29u)) abort();
    at = nl + 1;
  }
}

}  // namespace

// The head check answers "serve" or 400; a likeness key is its own key and
// holds no control byte; terminal and log forms hold no control byte (nor,
// in a log field, a quote) and the terminal form is Latin-1 as UTF-8.
void CheckNameForms(const std::string& raw) {
  const int head = server::CheckRequestHead(raw);
  if (head != 0 && head != 400) abort();
  const std::string key = server::NameKey(raw);
  if (server::HasControlByte(key) || server::NameKey(key) != key) abort();
  std::string latin1;
  if (!server::Utf8ToLatin1(server::TerminalText(raw), latin1) || server::HasControlByte(latin1)) abort();
  const std::string field = server::LogField(raw, 64);
  if (field.find('"') != std::string::npos || !server::Utf8ToLatin1(field, latin1) || server::HasControlByte(latin1))
    abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  CheckNameForms(std::string(reinterpret_cast<const char*>(data), size));
  const bool scramble = data[0] & 1;
  const uint8_t* p = data + 1;
  const uint8_t* end = data + size;
  server::Request req;
  req.method = (data[0] & 2) ? "POST" : "GET";
  req.path = Take(p, end);
  req.week = Take(p, end);
  req.input = Take(p, end);
  req.address = Take(p, end);
  if (scramble && !req.input.empty()) {
    // "name|password" fields of the plain text become a real credentials token.
    const size_t bar = req.input.find('|');
    std::string plain = req.input;
    if (bar != std::string::npos) {
      const size_t bar2 = req.input.find('|', bar + 1);
      const std::string name = req.input.substr(0, bar);
      const std::string pw = req.input.substr(bar + 1, bar2 == std::string::npos ? std::string::npos : bar2 - bar - 1);
      const std::string rest = bar2 == std::string::npos ? "" : req.input.substr(bar2);
      plain = name + "|" + scores::Scramble(name + "|" + pw, scores::GameCode) + rest;
    }
    req.input = scores::Scramble(plain, "");
  }
  const server::Reply reply = TheService().Handle(req);
  if (!reply.body) abort();
  if (reply.body->find("$argon2") != std::string::npos) abort();  // a hash must never leave the server
  // After a stored record, its table must still read as the game reads it.
  if (reply.body->rfind("Score stored in table ", 0) == 0) {
    const std::string table = reply.body->substr(22, reply.body->find(' ', 22) - 22);
    const server::Reply fetched =
        TheService().Handle({"GET", "//vurezar/tables/269/" + table + ".txt", "", "", "fuzz"});
    if (fetched.status != 200) abort();
    CheckTable(*fetched.body);
  }
  return 0;
}
