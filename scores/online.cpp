// Online scores: sanitising, the three request paths and the body extraction.
#include "scores/online.h"

#include <memory>

#include "media/base/mstring.h"
#include "scores/http.h"
#include "scores/scramble.h"
#include "scores/wire.h"

#ifndef THORNWICK_SCORE_HOST
// When the build gives no THORNWICK_SCORE_HOST, every request goes to localhost.
#define THORNWICK_SCORE_HOST "localhost"
#endif

namespace scores {

using media::Str;

namespace {
// The player's login and what the server sent; wiped by ResetOnline.
struct OnlineState {
  Str name;
  Str password;
  media::ObjList<Scores> list;
  bool answered = false;  // the last request's reply headers arrived whole
};
// The single instance behind the exported references; ResetOnline assigns a fresh OnlineState into
// this same object, so those references stay bound and simply see the emptied values.
OnlineState g_online;
}  // namespace

Str& OnlineName = g_online.name;
Str& OnlinePassword = g_online.password;
media::ObjList<Scores>& OnlineScoreList = g_online.list;
Str ServerHost = THORNWICK_SCORE_HOST;
int ServerPort = 80;

void ResetOnline() {
  // This also clears answered; ServerHost and ServerPort live outside OnlineState, so they keep
  // whatever was set.
  g_online = OnlineState{};
}

namespace {

// Works on its own copy: each character listed in SanitisedChars becomes '_' and the length never
// changes, so "a:b" gives "a_b".
Str Sanitised(Str s) {
  for (char& c : s)
    if (Str(SanitisedChars).find(c) != Str::npos) c = '_';
  return s;
}

// Callers sanitise first, but since sanitising keeps lengths, the check gives the same result
// either way.
bool CredentialsTooShort() { return media::Len(OnlineName) < 4 || media::Len(OnlinePassword) < 4; }

// One GET on the score server; an unreachable server gives an empty reply.
Str Request(const Str& path) {
  Thttp http;
  Str reply;
  // autoClose 0 keeps Get from closing; the Close below runs in every case, also after a failed
  // Open.
  if (http.Open(ServerHost, 0, ServerPort) == 1) reply = http.Get(path);
  http.Close();
  // Headers end at an empty line, so "\n\n" means they arrived whole; a failed Open leaves the
  // reply empty and this false.
  g_online.answered = reply.find("\n\n") != Str::npos;
  return ExtractBody(reply);
}

// The week number as text, built once for all three request paths.
const Str kWeek = std::to_string(WeekNumber);

}  // namespace

bool ServerAnswered() { return g_online.answered; }

void SanitiseCredentials() {
  OnlineName = Sanitised(OnlineName);
  OnlinePassword = Sanitised(OnlinePassword);
}

Str ExtractBody(const Str& reply) {
  Str body;
  bool inside = false;
  const size_t n = reply.size();
  for (size_t i = 0; i < n; ++i) {
    // Each "\n\n" flips inside and is skipped; "H\n\nab\n\nX\n\ncd" gives "abcd".
    if (reply[i] == '\n' && i + 1 < n && reply[i + 1] == '\n') {
      inside = !inside;
      i += 2;
    }
    if (inside && i < n) body.push_back(reply[i]);
  }
  return body;
}

// Mode 2, level 3, flags 1 give 2 + 300 + 1000 = 1302.
int TableNumber(int gameMode, int level, int gameFlags) { return gameMode + 100 * level + 1000 * gameFlags; }

Str UploadRecordText(const Scores& r) {
  Str t = std::to_string(r.Score) + "|" + r.Name + "|" + std::to_string(r.Badges) + "|" +
          std::to_string(r.Timestamp) + "|" + std::to_string(r.Level) + "|" + std::to_string(r.GameMode) +
          "|" + std::to_string(r.GameFlags) + "|" + std::to_string(r.Quit) + "|" + BestSeparator + "|";
  // Best is read from 1 to 30; Best[0] is not sent.
  for (int i = 1; i <= 30; ++i) {
    t += std::to_string(r.Best[static_cast<size_t>(i)]);
    if (i < 30) t += "|";
  }
  return t;
}

// The globals themselves are sanitised here, so later tokens and requests also use the sanitised
// forms.
Str CredentialsToken() {
  SanitiseCredentials();
  return Scramble(OnlineName + "|" + OnlinePassword, GameCode);
}

Str LoginInput() {
  const Str c = CredentialsToken();
  return Scramble(OnlineName + "|" + c, "");
}

Str UploadInput(const Scores& record) {
  const Str c = CredentialsToken();
  return Scramble(OnlineName + "|" + c + "|" + UploadRecordText(record), "");
}

Str Login(const Str& input) {
  SanitiseCredentials();
  // Nothing is sent here, so ServerAnswered keeps the previous request's value.
  if (CredentialsTooShort()) return "WRONG PASSWORD";
  return Request("/vurezar/login.php?week=" + kWeek + "&input=" + input);
}

Str SubmitScore(const Str& input) {
  SanitiseCredentials();
  if (CredentialsTooShort()) return "WRONG PASSWORD";
  return Request("/vurezar/scores.php?Week=" + kWeek + "&Input=" + input);
}

Str FetchTables(int tableNumber) {
  SanitiseCredentials();
  // No length check here: a table can be fetched with short or empty credentials, and it is named
  // by its table number, as in ".../1302.txt".
  return Request("/vurezar/tables/" + kWeek + "/" + std::to_string(tableNumber) + ".txt");
}

}  // namespace scores
