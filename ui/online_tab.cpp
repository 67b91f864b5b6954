// The title menu's online tab: login form, message of the day, refresh.
#include "ui/online_tab.h"

#include "audio/sfx.h"
#include "engine/assets.h"
#include "engine/display.h"
#include "engine/draw.h"
#include "game/objects.h"
#include "media/platform/clock.h"
#include "media/render/graphics.h"
#include "media/platform/input.h"
#include "media/platform/keys.h"
#include "media/base/mstring.h"
#include "scores/online.h"
#include "scores/online_reply.h"
#include "scores/scores.h"
#include "scores/wire.h"
#include "ui/nameentry.h"
#include "ui/scoretable.h"
#include "ui/settings_screen.h"
#include "ui/title.h"

namespace ui {

OnlineTabState Online;

void ResetOnlineTab() { Online = OnlineTabState{}; }

const char* LoginMessage() {
  if (!Online.failed) return nullptr;
  if (media::Len(scores::OnlineName) < 4) return "USERNAME TOO SHORT";
  if (media::Len(scores::OnlinePassword) < 4) return "PASSWORD TOO SHORT";
  // No answer is no verdict on the password (a new name is not refused).
  if (Online.unreached) return "SERVER COULD NOT BE REACHED";
  return "WRONG PASSWORD";
}

namespace {

int VH() { return engine::Display.VirtualHeight; }
// Clicks meant for the settings panel over the tab do not reach it.
bool Button1() { return PanelSlidAway() && media::MouseDownOrClicked(1) != 0; }

constexpr int kFieldWidth = 200, kFieldHeight = 30;

// Typed into a field, these become "_": the characters every request
// sanitises, and "|", which separates the name from the password in the
// score file and the login token.
const std::string kFieldReplaced = std::string(scores::SanitisedChars) + "|";

bool OfShownVariant(const scores::Scores& r, int storedMode) {
  const game::Selection& c = game::Choice;
  return r.GameMode == storedMode && r.Level == c.Level && r.GameFlags == c.GameFlags;
}

// ---- Login ----------------------------------------------------------------------
void AttemptLogin() {
  const std::string reply = scores::Login(scores::LoginInput());
  Online.attempted = true;
  Online.refresh = kRefreshIdle;
  if (scores::LoginSucceeded(reply)) {
    Online.motd = scores::MotdLines(reply);
    Title.loggedIn = true;
    Title.focus = FormFocus::kNone;  // the form is gone; tabs must work again
    Online.failed = false;
    Online.refresh = kRefreshPurge;  // a first refresh right away
  } else {
    Online.failed = true;
    Online.unreached = !scores::ServerAnswered();
  }
}

// One text field of the form at (x, y): yellow, green with the focus, cyan
// under the pointer; a click in it takes the focus (and flushes what was
// typed before), a click elsewhere gives it up. Typing goes to text while
// it has the focus.
void TextField(int x, int y, std::string& text, FormFocus field, const std::string& shown,
               bool cursorOn, int maxLength) {
  engine::SetDrawColour(255, 255, 0);
  if (Title.focus == field) engine::SetDrawColour(100, 255, 100);
  const bool over = engine::MouseInRect(x, y, kFieldWidth, kFieldHeight) != 0;
  if (over) {
    engine::SetDrawColour(100, 255, 255);
    if (Button1()) {
      Title.focus = field;
      media::FlushInput();
    }
  }
  engine::DrawTextAligned(x, y, shown + (cursorOn ? "_" : ""), 0, 0);
  if (Title.focus == field) {
    text = EditText(text, {kFieldReplaced.c_str(), maxLength});
    if (Button1() && !over) Title.focus = FormFocus::kNone;
  }
}

// Enter or Escape leaves the field; down or Tab go from the name to the
// password, up or Tab back. All five hit counts are read (and so consumed)
// each frame a field has the focus: a stale hit never moves the focus
// later, and Tab never reaches the settings panel while typing.
void FocusKeys() {
  if (Title.focus == FormFocus::kNone) return;
  const int escape = media::KeyHitCount(media::key::Escape);
  const int enter = media::KeyHitCount(media::key::Enter);
  int tab = media::KeyHitCount(media::key::Tab);
  const int down = media::KeyHitCount(media::key::Down);
  const int up = media::KeyHitCount(media::key::Up);
  if (escape > 0) {
    Title.focus = FormFocus::kNone;
    // Escape also leaves the title: held on, it must not close the game.
    Title.escapeLatch = true;
    return;
  }
  if (enter > 0) {
    Title.focus = FormFocus::kNone;
    // Enter is also a start input: held on, it must not start a game.
    Title.startLatch = true;
    return;
  }
  if (Title.focus == FormFocus::kName && (down > 0 || tab > 0)) {
    Title.focus = FormFocus::kPassword;
    tab = 0;
  }
  if (Title.focus == FormFocus::kPassword && (up > 0 || tab > 0)) Title.focus = FormFocus::kName;
}

void LoginForm(int x) {
  const int vh = VH();
  const int y0 = vh - 542;
  engine::UseFont(1, 3);
  engine::SetDrawColour(255, 255, 255);
  engine::DrawTextAligned(x + 10, y0, "If you're new..", 0, 0);
  engine::DrawTextAligned(x + 30, y0 + 30, "Use a new name,", 0, 0);
  engine::DrawTextAligned(x + 30, y0 + 60, "and you'll be registered.", 0, 0);
  engine::SetDrawColour(255, 255, 180);
  engine::DrawTextAligned(x + 10, y0 + 120, "If you're returning..", 0, 0);
  engine::DrawTextAligned(x + 30, y0 + 150, "Simply log back in.", 0, 0);
  engine::SetDrawColour(180, 255, 255);
  engine::DrawTextAligned(x + 10, y0 + 210, "Use a password that's", 0, 0);
  engine::DrawTextAligned(x + 30, y0 + 240, "easy to remember!!", 0, 0);
  if (const char* why = LoginMessage()) {
    engine::SetDrawColour(255, 0, 0);
    engine::DrawTextAligned(x + 10, y0 + 300, why, 0, 0);
  }
  if (Title.focus != Online.previousFocus) audio::PlaySfx(audio::kSfxMenuSelect, 1, 1, 0);
  Online.previousFocus = Title.focus;

  // The two cursors blink in opposite phases.
  const int ms = media::Millisecs();
  engine::UseFont(1, 2);
  engine::SetDrawColour(0, 180, 255);
  engine::DrawTextAligned(x + 10, vh - 150, "Username", 0, 0);
  engine::UseFont(1, 3);
  const bool nameCursor = Title.focus == FormFocus::kName ? ms % 500 > 249 : ms % 750 > 324;
  // No longer than the server takes (the name would also run off the panel).
  TextField(x + 20, vh - 120, scores::OnlineName, FormFocus::kName, scores::OnlineName, nameCursor,
            scores::MaxNameLength);

  engine::UseFont(1, 2);
  engine::SetDrawColour(0, 180, 255);
  engine::DrawTextAligned(x + 10, vh - 90, "Password", 0, 0);
  engine::UseFont(1, 3);
  const bool passwordCursor = Title.focus == FormFocus::kPassword ? ms % 500 <= 249 : ms % 750 <= 324;
  TextField(x + 20, vh - 60, scores::OnlinePassword, FormFocus::kPassword,
            std::string(scores::OnlinePassword.size(), '*'), passwordCursor, scores::MaxPasswordLength);

  // One attempt per press of the button: held down, it does not retry.
  engine::UseFont(1, 2);
  engine::SetDrawColour(255, 180, 0);
  if (engine::MouseInRect(x + 50, vh - 30, 200, 30)) {
    engine::SetDrawColour(0, 255, 255);
    if (Button1() && !Online.loginLatch) {
      Online.loginWanted = true;
      Online.loginLatch = true;
    }
  }
  if (!Button1()) Online.loginLatch = false;
  engine::DrawTextAligned(x + 70, vh - 30, "Login", 0, 0);
  FocusKeys();
}

// ---- Refresh --------------------------------------------------------------------
void UploadCandidate(const scores::Scores& record) {
  scores::SubmitScore(scores::UploadInput(record));  // the reply says nothing we use
  Online.uploads += 1;
  Online.uploadsMade += 1;
}

// The player's best local record of the shown variant, or null. The score
// screen keeps its last pick when the shown variant has no record; that
// record belongs to another table and is not uploaded for this one.
std::shared_ptr<scores::Scores> VariantCandidate() {
  const auto& candidate = TableView.uploadCandidate;
  if (!candidate || !OfShownVariant(*candidate, game::Choice.GameMode)) return nullptr;
  return candidate;
}

// Fetches the shown variant's table, keeps its records, and uploads the
// local best when it would place (or when the server has no table yet).
void RefreshFetch() {
  const game::Selection& c = game::Choice;
  audio::PlaySfx(audio::kSfxMenuSelect, 0.5, 1, 0);
  const std::string reply = scores::FetchTables(scores::TableNumber(c.GameMode, c.Level, c.GameFlags));
  const scores::TableReply table = scores::ParseTableReply(reply);
  // Records of other variants would never be shown here nor purged by a
  // refresh of this one, so a confused server cannot pile them up.
  for (const auto& r : table.records)
    if (OfShownVariant(*r, ~c.GameMode)) scores::OnlineScoreList.AddLast(r);
  const auto candidate = VariantCandidate();
  if (candidate && scores::WouldPlace(table, *candidate)) UploadCandidate(*candidate);
  if (!table.page) {
    scores::SortScoreList();
    scores::OnlineScoreList.Sort(true, [](const scores::Scores& a, const scores::Scores& b) { return a.Compare(b); });
  }
  audio::PlaySfx(audio::kSfxMenuSelect, 1, 1, 0);
  Online.refresh = kRefreshDone;
}

void LoggedIn(int x, int w) {
  engine::UseFont(1, 4);
  engine::SetDrawColour(255, 255, 255);
  if (engine::MouseInRect(x, 120, w, 50)) {
    engine::SetDrawColour(0, 255, 255);
    if (Button1() && Online.refresh == kRefreshIdle) Online.refresh = kRefreshPurge;
  }
  engine::DrawTextAligned(x + w / 2, 120, "Refresh Scores", 1, 0);
  engine::UseFont(1, 2);
  engine::SetDrawColour(180, 180, 180);
  for (size_t i = 1; i <= Online.motd.size(); ++i)
    if (!Online.motd[i - 1].empty())
      engine::DrawTextAligned(x + 10, 150 + 20 * static_cast<int>(i), Online.motd[i - 1], 0, 0);
}

}  // namespace

void DrawOnlineTab(int x, int w) {
  // A request waits for a frame that showed the notice first.
  const bool noticeShown = Online.noticeShown;
  if (Online.loginWanted && noticeShown) {
    Online.loginWanted = false;
    AttemptLogin();
  }
  if (!Title.loggedIn) {
    LoginForm(x);
    return;
  }
  if (Online.refresh == kRefreshFetch && noticeShown) RefreshFetch();
  if (Online.refresh == kRefreshDone && !Button1()) {
    Online.refresh = kRefreshIdle;
    Online.uploads = 0;
  }
  LoggedIn(x, w);
}

void PurgeRefreshedVariant() {
  if (Online.refresh != kRefreshPurge) return;
  const int stored = ~game::Choice.GameMode;
  for (auto it = scores::OnlineScoreList.begin(); it != scores::OnlineScoreList.end(); ++it)
    if (OfShownVariant(**it, stored)) scores::OnlineScoreList.RemoveAt(it);
  Online.refresh = kRefreshFetch;
}

void DrawConnectingNotice(int x, int w, bool tabShown) {
  Online.noticeShown = false;
  if (!tabShown || !(Online.loginWanted || (Title.loggedIn && Online.refresh == kRefreshFetch))) return;
  engine::ResetDrawState();
  engine::SetDrawColour(0, 0, 0, 0.8f);
  const int y = VH() / 2 - 30;
  media::DrawRect(static_cast<float>(x + 20), static_cast<float>(y), static_cast<float>(w - 40), 60);
  engine::SetDrawColour(255, 255, 0, 1);
  engine::UseFont(1, 4);
  engine::DrawTextAligned(x + w / 2, y + 30, "Connecting...", 1, 1);
  Online.noticeShown = true;
}

}  // namespace ui
