// The title menu's online tab: the login form's fields and keys, the login
// against dead, trickling and real score servers, and the refresh of the
// online table from canned and real replies, with its upload of the local best.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>

#include "engine/assets.h"
#include "engine/display.h"
#include "engine/frame.h"
#include "engine/mainflow.h"
#include "game/objects.h"
#include "media/platform/clock.h"
#include "media/platform/files.h"
#include "media/headless/headless.h"
#include "media/platform/input.h"
#include "media/platform/keys.h"
#include "media/platform/socket.h"
#include "scores/http.h"
#include "scores/online.h"
#include "scores/online_reply.h"
#include "scores/scorefile.h"
#include "scores/scores.h"
#include "scores/raw_listener.h"
#include "support/engine_support.h"
#include "support/server_process.h"
#include "ui/front_end.h"
#include "ui/online_tab.h"
#include "ui/scoretable.h"
#include "ui/screens.h"
#include "ui/title.h"

namespace {

namespace hl = media::headless;

// A loopback port with nothing listening on it.
int DeadPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

std::shared_ptr<scores::Scores> LocalRecord(int64_t score, const std::string& name, int mode = 0) {
  auto r = std::make_shared<scores::Scores>();
  r->Score = score;
  r->Name = name;
  r->GameMode = mode;
  r->Badges = 5;
  r->Timestamp = ((((2024LL * 12 + 3) * 31 + 14) * 24 + 15) * 60 + 9) * 60 + 26;  // 14 March 2024
  // Statistics the server finds plausible for the score.
  r->Best[scores::kBestPassed] = 200;
  r->Best[scores::kBestCombo] = 12;
  r->Best[scores::kBestSuperRun] = 3;
  r->Best[scores::kBestShot] = 2;
  return r;
}

// Server settings and client time-outs, put back after each test.
class ServerSettings {
 public:
  ServerSettings() : host_(scores::ServerHost), port_(scores::ServerPort), limits_(media::SocketLimits),
                     maxReply_(scores::MaxReplyMs) {
    scores::ServerHost = "127.0.0.1";
    media::SocketLimits = {1000, 1000, 1000};
    scores::MaxReplyMs = 1500;
  }
  ~ServerSettings() {
    scores::ServerHost = host_;
    scores::ServerPort = port_;
    media::SocketLimits = limits_;
    scores::MaxReplyMs = maxReply_;
  }

 private:
  std::string host_;
  int port_;
  media::SocketTimeouts limits_;
  int maxReply_;
};

// ---- The title menu without assets: input and state ----------------------------------
// 800 x 600 display: the 415-wide panel at x = 860, virtual height 960.
constexpr int kX = 860, kVH = 960;
constexpr float kNameX = kX + 60, kNameY = kVH - 105;
constexpr float kLoginX = kX + 100, kLoginY = kVH - 15;

class OnlineTab : public harness::HeadlessTest {
 protected:
  void SetUp() override {
    harness::HeadlessTest::SetUp();
    media::input_events::ResetAll();
    ui::ResetFrontEnd();
    scratch_ = std::make_unique<harness::ScratchDir>("online_tab");
  }
  void TearDown() override { scratch_.reset(); }
  // A fresh clock, script and program state for the next case of a table.
  static void Restart() {
    harness::StartHeadless();
    media::input_events::ResetAll();
    ui::ResetFrontEnd();
  }
  static void Click(float vx, float vy, int at) {
    hl::At(at, [=] { hl::MoveMouseTo(vx, vy); });
    hl::At(at + 50, [] { hl::PressMouse(1); });
    hl::At(at + 100, [] { hl::ReleaseMouse(1); });
  }
  static void Press(int key, int at, int length = 100) {
    hl::At(at, [key] { hl::PressKey(key); });
    hl::At(at + length, [key] { hl::ReleaseKey(key); });
  }
  static void Type(const std::string& text, int at) {
    hl::At(at, [text] { hl::TypeText(text); });
  }
  ServerSettings server_;
  std::unique_ptr<harness::ScratchDir> scratch_;
};

TEST_F(OnlineTab, FieldsTakeTypingFocusMovesByKeysAndTooShortCredentialsAreNamed) {
  testnet::RawListener listener("HTTP/1.0 200 OK\r\n\r\nWelcome!|never");
  scores::ServerPort = listener.port();
  std::vector<std::string> seen;
  auto note = [&](int at, const std::string& what) {
    hl::At(at, [&seen, what] {
      const char* message = ui::LoginMessage();
      seen.push_back(what + ":" + scores::OnlineName + "/" + scores::OnlinePassword + " focus " +
                     std::to_string(static_cast<int>(ui::Title.focus)) + " tab " +
                     std::to_string(static_cast<int>(ui::Title.tab)) + " " +
                     (message ? message : "-"));
    });
  };
  Press(media::key::Digit2, 1000);
  Click(kNameX, kNameY, 1200);
  Type("ab", 1400);
  // "3" held in a field types a 3 and leaves the tab alone.
  hl::At(1500, [] {
    hl::PressKey(media::key::Digit3);
    hl::TypeText("3");
  });
  hl::At(1600, [] { hl::ReleaseKey(media::key::Digit3); });
  note(1700, "typed");
  Press(media::key::Backspace, 1750, 20);
  Click(kLoginX, kLoginY, 1900);  // also takes the focus away
  note(2200, "short name");
  Click(kNameX, kNameY, 2300);
  Type("3:", 2500);
  hl::At(2600, [] { hl::TapKey(media::key::Tab); });
  Type("pw", 2700);
  note(2800, "password");
  hl::At(2850, [] { hl::TapKey(media::key::Up); });
  note(2900, "up");
  hl::At(2950, [] { hl::TapKey(media::key::Down); });
  Press(media::key::Enter, 3000, 200);  // leaves the field and must not start a game
  note(3300, "enter");
  Click(kLoginX, kLoginY, 3400);
  note(3700, "short password");
  Press(media::key::Digit1, 3800);
  note(4000, "tab key");
  Press(media::key::Escape, 4200);
  ui::TitleMenu();
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "typed:ab3/ focus 1 tab 1 -",
                      "short name:ab/ focus 0 tab 1 USERNAME TOO SHORT",
                      "password:ab3_/pw focus 2 tab 1 PASSWORD TOO SHORT",
                      "up:ab3_/pw focus 1 tab 1 PASSWORD TOO SHORT",
                      "enter:ab3_/pw focus 0 tab 1 PASSWORD TOO SHORT",
                      "short password:ab3_/pw focus 0 tab 1 PASSWORD TOO SHORT",
                      "tab key:ab3_/pw focus 0 tab 0 PASSWORD TOO SHORT",
                  }));
  EXPECT_EQ(ui::Title.gamesStarted, 0);
  EXPECT_EQ(ui::Online.attempted, true);
  EXPECT_FALSE(ui::Title.loggedIn);
  EXPECT_EQ(listener.accepted(), 0);  // too short: never sent
}

// "|" separates the name from the password in the score file and the login
// token: typed into a field it becomes "_", while a password with a "|"
// that an older copy stored still logs in as it is.
TEST_F(OnlineTab, TypedBarsBecomeUnderscoresAndAStoredOneIsKept) {
  scores::OnlinePassword = "pa|ss";  // read from an older score file
  std::string nameTyped, passwordBefore, passwordTyped;
  Press(media::key::Digit2, 1000);
  Click(kNameX, kNameY, 1200);
  Type("a|b|", 1400);
  hl::At(1600, [&] {
    nameTyped = scores::OnlineName;
    passwordBefore = scores::OnlinePassword;
  });
  hl::At(1650, [] { hl::TapKey(media::key::Tab); });
  Type("|", 1700);
  hl::At(1800, [&] { passwordTyped = scores::OnlinePassword; });
  hl::At(1850, [] { hl::TapKey(media::key::Enter); });
  Press(media::key::Escape, 2000);
  ui::TitleMenu();
  EXPECT_EQ(nameTyped, "a_b_");
  EXPECT_EQ(passwordBefore, "pa|ss");
  EXPECT_EQ(passwordTyped, "pa|ss_");
}

// Escape in a field gives up the focus, as Enter does; only a new press
// of Escape then leaves the title.
TEST_F(OnlineTab, EscapeInAFieldLeavesItAndNotTheTitle) {
  Press(media::key::Digit2, 1000);
  Click(kNameX, kNameY, 1200);
  Type("ab", 1400);
  Press(media::key::Escape, 1500, 200);
  int focusAfter = -1;
  hl::At(1800, [&] { focusAfter = static_cast<int>(ui::Title.focus); });
  Press(media::key::Escape, 2000);
  ui::TitleMenu();
  EXPECT_EQ(focusAfter, static_cast<int>(ui::FormFocus::kNone));
  EXPECT_EQ(scores::OnlineName, "ab");
  EXPECT_GE(media::Millisecs(), 2000);  // the first Escape did not close the title
}

// The user name stops at the 24 characters the server takes, the password
// at its 128.
TEST_F(OnlineTab, FieldsStopAtTheLengthsTheServerTakes) {
  Press(media::key::Digit2, 1000);
  Click(kNameX, kNameY, 1200);
  Type(std::string(30, 'n'), 1400);
  hl::At(2400, [] { hl::TapKey(media::key::Tab); });
  Type(std::string(130, 'p'), 2500);
  Press(media::key::Escape, 6000);
  Press(media::key::Escape, 6300);
  ui::TitleMenu();
  EXPECT_EQ(scores::OnlineName, std::string(24, 'n'));
  EXPECT_EQ(scores::OnlinePassword, std::string(128, 'p'));
}

// "Refresh Scores" lies under the settings panel's audio column: a click or
// a slider drag there is for the panel and starts no refresh.
TEST_F(OnlineTab, ClicksOnTheSettingsPanelStartNoRefresh) {
  scores::ServerPort = DeadPort();
  int during = -1, after = -1;
  hl::At(1000, [] {
    ui::Title.loggedIn = true;
    ui::Title.tab = ui::TitleTab::kOnline;
    hl::TapKey(media::key::Tab);
  });
  Click(kX + 200, 140, 1300);
  for (int t = 1300; t < 1550; t += 3)
    hl::At(t, [&] { during = std::max(during, ui::Online.refresh); });
  hl::At(1550, [] { hl::TapKey(media::key::Tab); });
  Click(kX + 200, 140, 2000);
  for (int t = 2000; t < 2300; t += 3)
    hl::At(t, [&] { after = std::max(after, ui::Online.refresh); });
  Press(media::key::Escape, 2600);
  ui::TitleMenu();
  EXPECT_EQ(during, ui::kRefreshIdle);
  EXPECT_NE(after, ui::kRefreshIdle);  // with the panel away the click refreshes
}

TEST_F(OnlineTab, ADeadOrTricklingServerLeavesTheFormAndTheMenuGoesOn) {
  testnet::RawListener trickle("HTTP/1.0 200 OK\r\nX: " + std::string(4000, 'y'), testnet::RawListener::Mode::Trickle);
  for (const int port : {DeadPort(), trickle.port()}) {
    SCOPED_TRACE(port);
    Restart();
    scores::ServerPort = port;
    scores::OnlineName = "abcd";
    scores::OnlinePassword = "efgh";
    bool noticeBeforeAttempt = false;
    Press(media::key::Digit2, 1000);
    Click(kLoginX, kLoginY, 1200);
    for (int t = 1250; t < 1450; t += 4)
      hl::At(t, [&] { noticeBeforeAttempt |= ui::Online.noticeShown && !ui::Online.attempted; });
    int tabAfter = -1;
    Press(media::key::Digit1, 1600);
    hl::At(1800, [&] { tabAfter = static_cast<int>(ui::Title.tab); });
    Press(media::key::Escape, 2000);
    const auto start = std::chrono::steady_clock::now();
    ui::TitleMenu();
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(noticeBeforeAttempt);
    EXPECT_TRUE(ui::Online.attempted);
    EXPECT_FALSE(ui::Title.loggedIn);
    // No answer is not a wrong password: a new name would be registered.
    ASSERT_NE(ui::LoginMessage(), nullptr);
    EXPECT_STREQ(ui::LoginMessage(), "SERVER COULD NOT BE REACHED");
    EXPECT_EQ(tabAfter, static_cast<int>(ui::TitleTab::kHiscores));
    EXPECT_LT(seconds, 6.0);  // one login, within the client's time-outs
    hl::ResetScript();
  }
}

// Canned replies, one for every request (the fetch and any upload). The
// shown variant is Path A; the local best of it scores 500.
TEST_F(OnlineTab, RefreshKeepsWhatParsesAndUploadsTheLocalBestWhenItWouldPlace) {
  auto table = [](int entries, int64_t top, int mode = 0) {
    std::string t;
    for (int i = 0; i < entries; ++i) {
      t += std::to_string(top - 10 * i) + "|N" + std::to_string(i) + "|0|" + std::to_string(20240101 + i) + "|0|" +
           std::to_string(mode) + "|0|0\n";
      for (int b = 1; b <= 30; ++b) t += std::to_string(b) + (b < 30 ? "|" : "\n");
    }
    return t;
  };
  std::mt19937 rng(7);
  std::string bytes(1 << 20, '\0');
  for (char& c : bytes) c = static_cast<char>(rng() & 0xFF);
  const struct {
    const char* what;
    std::string body;
    bool localBest;
    int shown, uploads;
  } cases[] = {
      {"thirty better", table(30, 1000), true, 30, 0},
      {"thirty, one worse", table(30, 790), true, 30, 1},
      {"three", table(3, 1000), true, 3, 1},
      {"no local record", table(3, 1000), false, 3, 0},
      {"page", "<HTML><HEAD><TITLE>404</TITLE></HEAD></HTML>", true, 0, 1},
      {"page, no local record", "<html><head></head></html>", false, 0, 0},
      {"neither table nor page", "Server busy, try later", true, 0, 1},
      {"other variant's records", table(30, 1000, 2), true, 0, 0},
      {"a mebibyte of bytes", bytes, true, -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Restart();
    testnet::RawListener listener("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n" + c.body);
    scores::ServerPort = listener.port();
    scores::OnlineName = "abcd";
    scores::OnlinePassword = "efgh";
    if (c.localBest) scores::AddScore(LocalRecord(500, "Me"));
    scores::AddScore(LocalRecord(900, "Other path", 1));
    // Online records before the refresh: one of the shown variant (purged)
    // and one of another (kept).
    scores::OnlineScoreList.AddLast(LocalRecord(1, "stale", ~0));
    scores::OnlineScoreList.AddLast(LocalRecord(2, "kept", ~1));
    hl::At(1000, [] {
      ui::Title.loggedIn = true;
      ui::Title.tab = ui::TitleTab::kOnline;
      ui::Online.refresh = ui::kRefreshPurge;
    });
    int stateAfter = -1, uploadsInRefresh = -1;
    hl::At(1300, [&] {
      stateAfter = ui::Online.refresh;
      uploadsInRefresh = ui::Online.uploads;
    });
    Press(media::key::Escape, 1500);
    ui::TitleMenu();
    int shown = 0;
    bool keptOther = false;
    for (const auto& r : scores::OnlineScoreList) {
      if (r->Name == "stale") ADD_FAILURE() << "the shown variant was not purged";
      if (r->Name == "kept") keptOther = true;
      else if (r->GameMode == ~0 && r->Level == 0 && r->GameFlags == 0) ++shown;
    }
    EXPECT_TRUE(keptOther);
    EXPECT_EQ(stateAfter, ui::kRefreshIdle);
    EXPECT_EQ(uploadsInRefresh, 0);  // back to 0 with the refresh over
    if (c.shown >= 0) {
      EXPECT_EQ(shown, c.shown);
      EXPECT_EQ(ui::Online.uploadsMade, c.uploads);
      EXPECT_EQ(listener.accepted(), 1 + c.uploads);
      if (c.uploads) {
        EXPECT_NE(listener.request().find("scores.php?Week=269&Input="), std::string::npos);
      }
    } else {
      EXPECT_LE(shown, 30);
    }
    // Sorted newest first.
    int64_t previous = INT64_MAX;
    for (const auto& r : scores::OnlineScoreList) {
      if (r->Name == "kept") continue;
      EXPECT_LE(r->Timestamp, previous);
      previous = r->Timestamp;
    }
    hl::ResetScript();
  }
}

// ---- The real program against the real score server ---------------------------------
class OnlineTabLive : public enginetest::DataTreeTest {
 protected:
  static constexpr const char* kConfig =
      "motd = Welcome to the Thornwick test server\nmotd =   Scores reset every week  \nmotd = Have fun!\n"
      "connection_timeout = 3\nrequest_timeout = 2\nhash_ops = 1\nhash_memory_kib = 8192\n"
      "registrations_per_address_per_hour = 1000\n";

  // Runs the program from start-up through the title menu; script(flip)
  // is called with the flip counted from the menu's first frame.
  void RunMenu(const std::function<void(int)>& script, bool startUp) {
    int first = 0;
    EXPECT_FALSE(harness::RunUntilEnd([&] {
      if (startUp) {
        // The display and common objects as start-up leaves them at 800 x 600
        // (without the start-up benchmark, which only sets budgets and is
        // slow under the sanitizers).
        harness::OpenDisplay(800, 600, 1280, 960);
        engine::Display.DisplayOpen = 1;
        media::ChangeDir(GameFolder());
        engine::LoadCommonObjects();  // the score file last
        engine::LoadGameImages();
        engine::Frame.ShowDebug = 0;
      }
      first = hl::FlipCount();
      hl::OnFlip([&](int f) {
        script(f - first);
        return true;
      });
      ui::TitleMenu();
    }));
    hl::ResetScript();
  }
  int X() const { return engine::Display.VirtualWidth - W() - 5; }
  int W() const { return engine::Display.DisplayWidth >= 900 ? 335 : 415; }
  int VH() const { return engine::Display.VirtualHeight; }
  // "2" held for a few frames: the online tab.
  static void ShowOnlineTab(int now) {
    if (now == 40) hl::PressKey(media::key::Digit2);
    if (now == 44) hl::ReleaseKey(media::key::Digit2);
  }
  void ClickAt(int flip, int now, float vx, float vy) {
    if (now == flip) hl::MoveMouseTo(vx, vy);
    if (now == flip + 2) hl::PressMouse(1);
    if (now == flip + 4) hl::ReleaseMouse(1);
  }
  // Types into the user-name field (from flip) and the password field.
  void LogIn(int flip, int now, const std::string& name, const std::string& password) {
    ClickAt(flip, now, static_cast<float>(X() + 60), static_cast<float>(VH() - 105));
    if (now == flip + 6) hl::TypeText(name);
    if (now == flip + 8 + static_cast<int>(name.size())) hl::TapKey(media::key::Tab);
    if (now == flip + 10 + static_cast<int>(name.size())) hl::TypeText(password);
    ClickAt(flip + 12 + static_cast<int>(name.size() + password.size()), now, static_cast<float>(X() + 100),
            static_cast<float>(VH() - 15));
  }
  ServerSettings settings_;
};

TEST_F(OnlineTabLive, RegisterRefreshUploadThenLogInAgainAndFail) {
  testserver::ServerProcess server(kConfig, "127.0.0.1", "online_tab");
  ASSERT_GT(server.port(), 0) << "server did not start";
  scores::ServerPort = server.port();
  ASSERT_TRUE(enginetest::CopyGeneratedAssets(root_));
  media::ChangeDir(GameFolder());
  scores::AddScore(LocalRecord(4321, "Wren"));
  ASSERT_TRUE(scores::SaveScores().ok);
  ui::ResetFrontEnd();
  media::ChangeDir(root_);
  hl::CapturePresented(true);

  // Register, see the message of the day; the first refresh finds no table
  // (a page) and uploads the local best; a click on "Refresh Scores" shows it.
  std::vector<std::string> motd;
  int uploadsAfterLogin = -1, shownAfterLogin = -1;
  media::TPixmap table;
  RunMenu(
      [&](int f) {
        ShowOnlineTab(f);
        LogIn(50, f, "Wren", "feather");
        if (f == 120) {
          motd = ui::Online.motd;
          uploadsAfterLogin = ui::Online.uploadsMade;
          shownAfterLogin = scores::OnlineScoreList.Count();
        }
        ClickAt(130, f, static_cast<float>(X() + W() / 2), 140);
        if (f == 160) hl::MoveMouseTo(static_cast<float>(X() + 40), static_cast<float>(VH() - 10 - 596 + 17 + 8));
        if (f == 170) table = hl::LastPresented();
        if (f == 175) hl::PressKey(media::key::Escape);
      },
      true);
  EXPECT_TRUE(ui::Title.loggedIn);
  EXPECT_EQ(motd, (std::vector<std::string>{"Welcome to the Thornwick test server", "Scores reset every week",
                                            "Have fun!"}));
  EXPECT_EQ(uploadsAfterLogin, 1);
  EXPECT_EQ(shownAfterLogin, 0);
  ASSERT_EQ(scores::OnlineScoreList.Count(), 1);
  const auto& online = *scores::OnlineScoreList.First();
  EXPECT_EQ(online.Name, "Wren");
  EXPECT_EQ(online.Score, 4321);
  EXPECT_EQ(online.GameMode, ~0);
  EXPECT_EQ(online.Best[scores::kBestPassed], 200);
  EXPECT_EQ(ui::Online.uploadsMade, 2);  // the table had room: uploaded again, once
  EXPECT_TRUE(harness::MatchesGolden(table, "title_online_table"));

  // Log in again (the menu starts afresh), then a wrong password and a short name.
  const struct {
    std::string name, password;
    bool in;
    const char* message;
  } attempts[] = {{"Wren", "feather", true, nullptr},
                  {"Wren", "feathers", false, "WRONG PASSWORD"},
                  {"Wr", "feather", false, "USERNAME TOO SHORT"}};
  for (const auto& a : attempts) {
    SCOPED_TRACE(a.name + "/" + a.password);
    scores::OnlineName.clear();
    scores::OnlinePassword.clear();
    media::TPixmap form;
    RunMenu(
        [&](int f) {
          ShowOnlineTab(f);
          LogIn(50, f, a.name, a.password);
          if (f == 100) form = hl::LastPresented();
          if (f == 105) hl::PressKey(media::key::Escape);
        },
        false);
    EXPECT_EQ(ui::Title.loggedIn, a.in);
    const char* message = ui::LoginMessage();
    EXPECT_STREQ(message ? message : "", a.message ? a.message : "");
    if (a.in) {
      EXPECT_EQ(ui::Online.motd.size(), 3u);
    }
    if (a.message && std::string(a.message) == "WRONG PASSWORD") {
      EXPECT_TRUE(harness::MatchesGolden(form, "title_online_login_failed"));
    }
  }
  EXPECT_TRUE(server.Running());
}

}  // namespace
