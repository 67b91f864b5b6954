// thornwick_server: the score server.
//
//   thornwick_server [--port N] [--bind ADDR] [--config FILE] [--db FILE|URL]
//   thornwick_server --check-config [--config FILE]   check the configuration
//   thornwick_server --hash-cost [--config FILE]      time one password hash
//   thornwick_server --version
//   thornwick_server admin [--config FILE] [--db FILE|URL] COMMAND ...
//
// The database: --db, else the environment variable THORNWICK_DATABASE_URL
// (so that a password stays off the command line), else the configuration's
// database or database_url.
//
// Signals: SIGTERM and SIGINT stop it (within two seconds, whatever is under
// way); SIGHUP opens the log files again (after rotation) and prints the
// counters.
#include <microhttpd.h>
#include <signal.h>
#include <libpq-fe.h>
#include <sodium.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/admin.h"
#include "server/config.h"
#include "server/frontend.h"
#include "server/logs.h"
#include "server/service.h"
#include "server/store.h"

#ifndef THORNWICK_SERVER_VERSION
#define THORNWICK_SERVER_VERSION "0"
#endif

namespace {

constexpr auto kStopLimit = std::chrono::milliseconds(1800);  // after a stop signal, at the most
constexpr auto kChangePoll = std::chrono::milliseconds(200);  // outside database changes are noticed this fast
constexpr auto kAuditSummary = std::chrono::seconds(10);     // refusals beyond the audit log's limits, summarised

void Usage() {
  std::fprintf(stderr,
               "usage: thornwick_server [--port N] [--bind ADDR] [--config FILE] [--db FILE|postgresql://...]\n"
               "       thornwick_server --check-config [--config FILE]\n"
               "       thornwick_server --hash-cost [--config FILE]\n"
               "       thornwick_server --version\n"
               "       thornwick_server admin [--config FILE] [--db FILE|URL] COMMAND  (admin --help lists them)\n"
               "The database may also come from the environment variable THORNWICK_DATABASE_URL.\n");
}

// Times the configured password hash, for choosing hash_ops and
// hash_memory_kib: each login and upload costs one of these.
int HashCost(const server::Config& cfg) {
  if (sodium_init() < 0) return 1;
  const int rounds = 5;
  char out[crypto_pwhash_STRBYTES];
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) {
    const std::string pw = "benchmark password " + std::to_string(i);
    if (crypto_pwhash_str(out, pw.data(), pw.size(), cfg.hashOps, cfg.hashMemKiB * 1024) != 0) return 1;
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf("password hash: argon2id, ops %llu, memory %zu KiB: %.1f ms per hash\n", cfg.hashOps, cfg.hashMemKiB,
              ms / rounds);
  return 0;
}

void PrintCounters(const char* what, server::Service& service, const server::Frontend& front,
                   server::LogFile& access, server::LogFile& audit) {
  const server::Service::Counters n = service.counters();
  const server::Frontend::Counters f = front.counters();
  std::printf("thornwick_server %s: %llu logins, %llu registrations, %llu refused, %llu stored, %llu rejected, "
              "%llu busy, %llu cut at the deadline, %llu over the address cap, %llu shed, %llu bad framing; log lines lost "
              "(backlog full, not writable): access %llu %llu, audit %llu %llu\n",
              what, static_cast<unsigned long long>(n.logins), static_cast<unsigned long long>(n.registrations),
              static_cast<unsigned long long>(n.refused), static_cast<unsigned long long>(n.stored),
              static_cast<unsigned long long>(n.rejected), static_cast<unsigned long long>(n.busy),
              static_cast<unsigned long long>(f.cut), static_cast<unsigned long long>(f.overAddressCap),
              static_cast<unsigned long long>(f.shed), static_cast<unsigned long long>(f.badFraming),
              static_cast<unsigned long long>(access.dropped()),
              static_cast<unsigned long long>(access.unwritten()), static_cast<unsigned long long>(audit.dropped()),
              static_cast<unsigned long long>(audit.unwritten()));
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  // Everything this program creates (database, logs, backups) is the owner's only.
  umask(077);
  server::Config cfg;
  std::string configPath, portArg, bindArg, dbArg;
  bool hashCost = false, checkOnly = false, admin = false;
  std::vector<std::string> adminArgs;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--version") {
      std::printf("thornwick_server %s (game week %d; libmicrohttpd %s, SQLite %s, libpq %d, libsodium %s)\n",
                  THORNWICK_SERVER_VERSION, server::CurrentWeek(), MHD_get_version(), sqlite3_libversion(),
                  PQlibVersion(), sodium_version_string());
      return 0;
    }
    if (a == "--help" || a == "-h") {
      Usage();
      if (admin) std::fputs(server::kAdminUsage, stderr);
      return 0;
    }
    if (a == "--hash-cost" && !admin) {
      hashCost = true;
      continue;
    }
    if (a == "--check-config" && !admin) {
      checkOnly = true;
      continue;
    }
    if (a == "admin" && !admin && i == 1) {
      admin = true;
      continue;
    }
    const bool option = a == "--port" || a == "--bind" || a == "--config" || a == "--db";
    if (option && i + 1 >= argc) {
      std::fprintf(stderr, "thornwick_server: %s needs a value\n", a.c_str());
      return 2;
    }
    if (a == "--config") configPath = argv[++i];
    else if (a == "--db") dbArg = argv[++i];
    else if (a == "--port" && !admin) portArg = argv[++i];
    else if (a == "--bind" && !admin) bindArg = argv[++i];
    else if (admin && a.rfind("--", 0) != 0) adminArgs.push_back(a);
    else {
      std::fprintf(stderr, "thornwick_server: unknown argument %s\n", a.c_str());
      Usage();
      return 2;
    }
  }
  std::string error;
  if (!configPath.empty() && !server::LoadConfig(configPath, cfg, error)) {
    std::fprintf(stderr, "thornwick_server: %s\n", error.c_str());
    return 2;
  }
  // The command line wins over the file.
  if (!portArg.empty()) {
    if (portArg.size() > 5 || portArg.find_first_not_of("0123456789") != std::string::npos ||
        std::atoi(portArg.c_str()) > 65535) {
      std::fprintf(stderr, "thornwick_server: --port needs a number from 0 to 65535, not \"%s\"\n", portArg.c_str());
      return 2;
    }
    cfg.port = std::atoi(portArg.c_str());
  }
  if (!bindArg.empty()) cfg.bindAddress = bindArg;
  if (const char* url = std::getenv("THORNWICK_DATABASE_URL"); url && *url && dbArg.empty()) dbArg = url;
  if (!dbArg.empty()) cfg.database = dbArg;
  if (!server::ValidateConfig(cfg, error)) {
    std::fprintf(stderr, "thornwick_server: %s\n", error.c_str());
    return 2;
  }
  if (admin) return server::RunAdmin(cfg, adminArgs, std::cin, std::cout, std::cerr);
  if (hashCost) return HashCost(cfg);

  // One hash with the configured cost, so that a cost the machine cannot
  // afford is found now rather than at the first registration.
  if (sodium_init() < 0) {
    std::fprintf(stderr, "thornwick_server: libsodium did not start\n");
    return 1;
  }
  {
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, "probe", 5, cfg.hashOps, cfg.hashMemKiB * 1024) != 0) {
      std::fprintf(stderr, "thornwick_server: hash_memory_kib = %zu: not enough memory for one password hash\n",
                   cfg.hashMemKiB);
      return 2;
    }
  }
  if (checkOnly) {
    if (!server::CheckPaths(cfg, error)) {
      std::fprintf(stderr, "thornwick_server: %s\n", error.c_str());
      return 2;
    }
    std::printf("configuration is sound\n");
    return 0;
  }

  server::LogFile accessLog, auditLog;
  if (!accessLog.Open(cfg.accessLog, error) || !auditLog.Open(cfg.auditLog, error)) {
    std::fprintf(stderr, "thornwick_server: %s (access_log, audit_log)\n", error.c_str());
    return 1;
  }
  int listenFd = -1;
  std::string where;
  if (!server::ListenSocket(cfg.bindAddress, cfg.port, listenFd, where, error)) {
    std::fprintf(stderr, "thornwick_server: %s\n", error.c_str());
    return 1;
  }
  server::Store store;
  if (!store.Open(cfg.database, error)) {
    std::fprintf(stderr, "thornwick_server: database %s: %s\n", server::RedactUrl(cfg.database).c_str(),
                 error.c_str());
    return 1;
  }
  server::Service service(cfg, store);
  service.SetAuditSink([&auditLog](const std::string& line) { auditLog.Write(line); });

  // Stop on SIGINT/SIGTERM, reopen logs on SIGHUP: blocked here (all threads
  // inherit the mask) and taken below.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  server::Frontend front(cfg, service, accessLog);
  if (!front.Start(listenFd, error)) {
    std::fprintf(stderr, "thornwick_server: %s\n", error.c_str());
    return 1;
  }
  std::printf("thornwick_server listening on %s\n", where.c_str());
  std::printf("thornwick_server scores in %s %s\n", store.Engine(), server::RedactUrl(cfg.database).c_str());
  std::fflush(stdout);

  auto nextStats = std::chrono::steady_clock::now() + std::chrono::seconds(cfg.statsIntervalSec);
  auto nextSummary = std::chrono::steady_clock::now() + kAuditSummary;
  for (;;) {
    const timespec wait{0, std::chrono::duration_cast<std::chrono::nanoseconds>(kChangePoll).count()};
    const int sig = sigtimedwait(&signals, nullptr, &wait);
    if (sig == SIGINT || sig == SIGTERM) break;
    if (sig == SIGHUP) {
      accessLog.Reopen();
      auditLog.Reopen();
      PrintCounters("counters", service, front, accessLog, auditLog);
    }
    service.ReloadIfChanged();  // the admin commands' changes, served at once
    if (std::chrono::steady_clock::now() >= nextSummary) {
      nextSummary += kAuditSummary;
      service.SummariseAudit();
    }
    if (cfg.statsIntervalSec > 0 && std::chrono::steady_clock::now() >= nextStats) {
      nextStats += std::chrono::seconds(cfg.statsIntervalSec);
      PrintCounters("counters", service, front, accessLog, auditLog);
    }
  }

  // Whatever is under way (a hash, a database busy with another process),
  // the process ends within the limit; SQLite's WAL keeps the file sound.
  std::mutex stopM;
  std::condition_variable stopCv;
  bool stopped = false;
  std::thread guard([&] {
    std::unique_lock<std::mutex> lock(stopM);
    if (!stopCv.wait_for(lock, kStopLimit, [&] { return stopped; })) {
      std::fprintf(stderr, "thornwick_server: stop took too long; ending now\n");
      std::fflush(nullptr);
      _exit(0);
    }
  });
  front.Stop();
  {
    std::lock_guard<std::mutex> lock(stopM);
    stopped = true;
  }
  stopCv.notify_one();
  guard.join();
  service.SummariseAudit();
  PrintCounters("stopped", service, front, accessLog, auditLog);
  accessLog.Close();
  auditLog.Close();
  return 0;
}
