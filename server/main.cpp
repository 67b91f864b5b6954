// thornwick_server: the score server. libmicrohttpd parses HTTP (it accepts
// the game's bare line feeds and "//" targets) and runs a pool of epoll
// threads; every request goes to the Service, which answers from SQLite.
//
//   thornwick_server [--port N] [--bind ADDR] [--config FILE] [--db FILE]
//   thornwick_server --hash-cost [--config FILE]   time one password hash
#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>

#include <sodium.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "server/config.h"
#include "server/service.h"
#include "server/store.h"

namespace {

using server::Reply;
using server::Request;

std::string Value(MHD_Connection* c, const char* key) {
  // Query keys are looked up without regard to case: "week" and "Week".
  const char* v = MHD_lookup_connection_value(c, MHD_GET_ARGUMENT_KIND, key);
  return v ? v : "";
}

std::string Address(MHD_Connection* c) {
  const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  char buf[INET6_ADDRSTRLEN] = "?";
  if (info && info->client_addr) {
    const sockaddr* sa = info->client_addr;
    if (sa->sa_family == AF_INET)
      inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(sa)->sin_addr, buf, sizeof buf);
    else if (sa->sa_family == AF_INET6)
      inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(sa)->sin6_addr, buf, sizeof buf);
  }
  return buf;
}

void FreeBody(void* cls) { delete static_cast<std::shared_ptr<const std::string>*>(cls); }

MHD_Result OnRequest(void* cls, MHD_Connection* c, const char* url, const char* method, const char* version,
                     const char* /*upload*/, size_t* uploadSize, void** state) {
  // The first call only announces the request; answering then would make the
  // library close the connection instead of keeping it alive.
  // Other methods are refused at once (and the connection with them), so that
  // no request body is ever read.
  static int announced;
  const bool plainGet = method && (std::strcmp(method, "GET") == 0 || std::strcmp(method, "HEAD") == 0);
  if (*state == nullptr && plainGet) {
    *state = &announced;
    return MHD_YES;
  }
  if (*uploadSize != 0) {
    *uploadSize = 0;  // a body is never wanted: drop it
    return MHD_YES;
  }
  auto* service = static_cast<server::Service*>(cls);
  Request req;
  req.method = method ? method : "";
  req.path = url ? url : "";
  req.week = Value(c, "week");
  req.input = Value(c, "input");
  req.address = Address(c);
  const Reply reply = service->Handle(req);

  // The response borrows the (possibly cached) body and keeps it alive.
  auto* keep = new std::shared_ptr<const std::string>(reply.body);
  MHD_Response* r = MHD_create_response_from_buffer_with_free_callback_cls(
      reply.body->size(), const_cast<char*>(reply.body->data()), &FreeBody, keep);
  if (!r) {
    delete keep;
    return MHD_NO;
  }
  MHD_add_response_header(r, MHD_HTTP_HEADER_CONTENT_TYPE, reply.contentType.c_str());
  // HTTP/1.0 clients (the game) get an HTTP/1.0 answer and a closed
  // connection; HTTP/1.1 clients keep theirs alive.
  if (version && std::strcmp(version, MHD_HTTP_VERSION_1_0) == 0)
    MHD_set_response_options(r, MHD_RF_HTTP_VERSION_1_0_RESPONSE, MHD_RO_END);
  const MHD_Result ret = MHD_queue_response(c, static_cast<unsigned>(reply.status), r);
  MHD_destroy_response(r);
  return ret;
}

void Usage() {
  std::fprintf(stderr,
               "usage: thornwick_server [--port N] [--bind ADDR] [--config FILE] [--db FILE]\n"
               "       thornwick_server --hash-cost [--config FILE]\n");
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

}  // namespace

int main(int argc, char** argv) {
  server::Config cfg;
  std::string configPath, portArg, bindArg, dbArg;
  bool hashCost = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--hash-cost") {
      hashCost = true;
      continue;
    }
    if (i + 1 >= argc) {
      Usage();
      return 2;
    }
    if (a == "--port") portArg = argv[++i];
    else if (a == "--bind") bindArg = argv[++i];
    else if (a == "--config") configPath = argv[++i];
    else if (a == "--db") dbArg = argv[++i];
    else {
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
    char* end = nullptr;
    const long p = std::strtol(portArg.c_str(), &end, 10);
    if (*end || p < 0 || p > 65535) {
      Usage();
      return 2;
    }
    cfg.port = static_cast<int>(p);
  }
  if (hashCost) return HashCost(cfg);
  if (!bindArg.empty()) cfg.bindAddress = bindArg;
  if (!dbArg.empty()) cfg.database = dbArg;

  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(cfg.port));
  if (inet_pton(AF_INET, cfg.bindAddress.c_str(), &addr.sin_addr) != 1) {
    std::fprintf(stderr, "thornwick_server: bad bind address %s\n", cfg.bindAddress.c_str());
    return 2;
  }

  server::Store store;
  if (!store.Open(cfg.database, error)) {
    std::fprintf(stderr, "thornwick_server: %s: %s\n", cfg.database.c_str(), error.c_str());
    return 1;
  }
  server::Service service(cfg, store);

  // Stop on SIGINT/SIGTERM: block them here (all threads inherit the mask)
  // and wait for them below.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  MHD_Daemon* d = MHD_start_daemon(
      MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_USE_ERROR_LOG, 0, nullptr, nullptr, &OnRequest, &service,
      MHD_OPTION_SOCK_ADDR, &addr,
      MHD_OPTION_THREAD_POOL_SIZE, static_cast<unsigned>(cfg.threads < 1 ? 1 : cfg.threads),
      MHD_OPTION_CONNECTION_LIMIT, static_cast<unsigned>(cfg.maxConnections),
      MHD_OPTION_PER_IP_CONNECTION_LIMIT, static_cast<unsigned>(cfg.maxConnectionsPerAddress),
      MHD_OPTION_CONNECTION_TIMEOUT, static_cast<unsigned>(cfg.connectionTimeoutSec),
      MHD_OPTION_CONNECTION_MEMORY_LIMIT, cfg.maxRequestBytes,
      MHD_OPTION_STRICT_FOR_CLIENT, 0,  // bare line feeds are what the game sends
      MHD_OPTION_LISTEN_BACKLOG_SIZE, 1024u,
      MHD_OPTION_END);
  if (!d) {
    std::fprintf(stderr, "thornwick_server: cannot listen on %s:%d\n", cfg.bindAddress.c_str(), cfg.port);
    return 1;
  }
  const MHD_DaemonInfo* info = MHD_get_daemon_info(d, MHD_DAEMON_INFO_BIND_PORT);
  std::printf("thornwick_server listening on %s:%u\n", cfg.bindAddress.c_str(), info ? info->port : 0u);
  std::fflush(stdout);

  int sig = 0;
  sigwait(&stopSignals, &sig);
  MHD_stop_daemon(d);
  const server::Service::Counters n = service.counters();
  std::printf("thornwick_server stopped: %llu logins, %llu registrations, %llu refused, %llu stored, %llu rejected\n",
              static_cast<unsigned long long>(n.logins), static_cast<unsigned long long>(n.registrations),
              static_cast<unsigned long long>(n.refused), static_cast<unsigned long long>(n.stored),
              static_cast<unsigned long long>(n.rejected));
  return 0;
}
