// The title menu: the banded backdrop, the settings hints, the game-mode
// choices, the start prompt and its latches, the logo, and the path into a
// game and back. The right-hand panel with its tabs has its own section.
#include "ui/title.h"

#include "audio/sfx.h"
#include "engine/assets.h"
#include "engine/backdrop.h"
#include "engine/controls.h"
#include "engine/display.h"
#include "engine/draw.h"
#include "engine/frame.h"
#include "engine/settings.h"
#include "game/objects.h"
#include "game/play.h"
#include "game/replay.h"
#include "media/platform/clock.h"
#include "media/render/graphics.h"
#include "media/platform/input.h"
#include "media/platform/keys.h"
#include "scores/online.h"
#include "scores/replay_store.h"
#include "scores/scores.h"
#include "ui/nameentry.h"
#include "ui/online_tab.h"
#include "ui/scoretable.h"
#include "ui/screens.h"
#include "ui/settings_screen.h"

namespace ui {

TitleMenuState Title;

// Line 30 stays empty. The font credits name the faces the game ships (see
// Common/FONTS.txt) in the order of the files they stand in for.
const std::array<const char*, kAboutLineCount + 1> AboutLines = {
    "",
    "A Game by Brenwick",
    "Pellmoor Weekly & Brenwick's Den",
    "",
    "-=-=--=-=-=-=-=-=-=-=-",
    "Instructions",
    "",
    "Roll past the thorns, never touch one!",
    "",
    "Try the online edition",
    "available at",
    "Pellmoor Weekly Games",
    "-=-=--=-=-=-=-=-=-=-=-",
    "",
    "Credits",
    "",
    "Game",
    "Written in C++ with SDL2",
    "using Brenwick's Framework",
    "",
    "Graphics",
    "Font : Dosis by Tolentino & Impallari",
    "Font : Lato by Lukasz Dziedzic",
    "Font : Bebas Neue by Ryoichi Tsunekawa",
    "Font : League Spartan by Micah Rich",
    "All other graphics by Brenwick",
    "",
    "Sound",
    "Title Music by Brenwick",
    "Sound Effects by Brenwick",
    "",
};

void ResetTitleMenu() {
  Title = TitleMenuState{};
  ResetOnlineTab();
}

namespace {

constexpr int kSlideFrames = 32;
using game::kModeCount;
using game::kModeNames;

int VW() { return engine::Display.VirtualWidth; }
int VH() { return engine::Display.VirtualHeight; }
bool NarrowDisplay() { return engine::Display.DisplayWidth < 900; }
// Width of the right-hand panel, virtual units.
int PanelWidth() { return engine::Display.DisplayWidth >= 900 ? 335 : 415; }

// Start inputs stay inert until the settings panel has slid nearly away.
bool SettingsPanelAway() { return PanelSlidAway(); }

bool StartAllowed() {
  return Title.startInput && !Title.startLatch && SettingsPanelAway() && Title.focus == FormFocus::kNone;
}

// Any of the action buttons, up or down of any player, or Enter.
bool StartInputHeld() {
  static constexpr int kStartControls[] = {engine::kControlAction1, engine::kControlAction2, engine::kControlAction3,
                                           engine::kControlAction4, engine::kControlUp,      engine::kControlDown};
  for (int p = 1; p <= engine::kMaxPlayers; ++p)
    for (int c : kStartControls)
      if (engine::ControlDown(c, p)) return true;
  return media::KeyDownOrTapped(media::key::Enter) != 0;
}

// Plays one game and comes back with the latches set, so that inputs still
// held from the game do not act on the menu, and the menu slides in again.
void StartGame(bool movePointer) {
  audio::PlaySfx(audio::kSfxMenuMove, 1.5, 1, 0);
  engine::Frame.PauseState = engine::PauseMode::kInGame;
  if (movePointer) media::MoveMouse(static_cast<float>(VW()), static_cast<float>(VH()));
  engine::Frame.PlayStartMillis = media::Millisecs();
  Title.gamesStarted += 1;
  FileGame(game::PlayGame());
  engine::Frame.PauseState = engine::PauseMode::kFrontEnd;
  ResetScoreTableFocus();
  Title.startLatch = true;
  Title.escapeLatch = true;
  Title.clickLatch = true;
  Title.slide = 0;
}

// Plays the replay the score table's detail box asked for, then comes back
// as after a game: the latches set, so the Escape that ended the replay or
// a click still held does not act on the menu.
void WatchAskedReplay() {
  const std::shared_ptr<scores::Scores> record = std::move(TableView.watch);
  TableView.watch = nullptr;
  if (!record) return;
  const scores::ReplayLookup found = scores::FindReplay(*record);
  if (found.status != scores::ReplayLookup::Status::kReady) return;
  audio::PlaySfx(audio::kSfxMenuMove, 1.5, 1, 0);
  game::WatchReplay(found.replay);
  Title.startLatch = true;
  Title.escapeLatch = true;
  Title.clickLatch = true;
}

// ---- Right-hand panel --------------------------------------------------------------
// Three tabs: the local score tables, the online scores, the about page. The
// backdrop's tint drifts toward the shown tab's colour.
constexpr std::array<float, 3> kHiscoreTint{0.0f, 0.2f, 1.0f};
constexpr std::array<float, 3> kOnlineTint{0.0f, 1.0f, 0.2f};

void DrawTabs(int x, int w) {
  engine::SetDrawColour(0, 0, 0, 0.5f);
  media::DrawRect(static_cast<float>(x), 5, static_cast<float>(w), static_cast<float>(VH() - 10));
  engine::SetDrawColour(255, 255, 255, 0.3f);
  media::DrawRect(static_cast<float>(x), 5, static_cast<float>(w), 35);
  engine::UseFont(1, 2);
  const char* const labels[] = {"1.Hiscore", "2.Online", "3.About"};
  const double centres[] = {0.2, 0.5, 0.8};
  for (int t = 0; t < kTitleTabCount; ++t) {
    if (static_cast<TitleTab>(t) == Title.tab) engine::SetDrawColour(255, 255, 255, 1);
    else engine::SetDrawColour(0, 0, 0, 1);
    engine::DrawTextAligned(x + static_cast<int>(centres[t] * w), 23, labels[t], 1, 1);
  }
}

// Tabs change by "1"-"3", F1-F3 or a click on the label, only while no
// field of the login form has the focus (so typing "3" types a 3).
void ChooseTab(int x, int w) {
  if (Title.focus != FormFocus::kNone) return;
  const int third = static_cast<int>(0.3 * w);
  const struct {
    int key, fkey, left;
  } tabs[] = {{media::key::Digit1, media::key::F1, x},
              {media::key::Digit2, media::key::F2, x + static_cast<int>(0.33 * w)},
              {media::key::Digit3, media::key::F3, x + static_cast<int>(0.66 * w)}};
  for (int t = 0; t < kTitleTabCount; ++t) {
    const bool chosen = media::KeyDownOrTapped(tabs[t].key) || media::KeyDownOrTapped(tabs[t].fkey) ||
                        (media::MouseDownOrClicked(1) && engine::MouseInRect(tabs[t].left, 5, third, 50));
    if (!chosen || Title.clickLatch) continue;
    audio::PlaySfx(audio::kSfxMenuMove, 2, 1, 0);
    Title.clickLatch = true;
    Title.tab = static_cast<TitleTab>(t);
  }
}

void DrawAbout(int x, int w) {
  engine::UseFont(1, 2);
  for (int i = 1; i <= kAboutLineCount; ++i)
    engine::DrawTextAligned(x + w / 2, 115 + 20 * (i - 1), AboutLines[static_cast<size_t>(i)], 1, 0);
}

void DrawPanel(int x, int w) {
  DrawTabs(x, w);
  ChooseTab(x, w);
  const game::Selection& c = game::Choice;
  ShowScoreTable(scores::ScoreList, x, w, c.GameMode, c.Level, c.GameFlags, Title.tab == TitleTab::kHiscores);

  engine::SetDrawColour(255, 255, 255, 1);
  engine::UseFont(1, 7);
  const int headingX = x + w / 2;
  if (Title.tab == TitleTab::kHiscores) {
    engine::BackdropTarget = kHiscoreTint;
    engine::DrawTextAligned(headingX, 50, "Hiscores", 1, 0);
  } else if (Title.tab == TitleTab::kOnline) {
    engine::BackdropTarget = kOnlineTint;
    engine::DrawTextAligned(headingX, 50, "Online", 1, 0);
    DrawOnlineTab(x, w);
  }
  if (Title.loggedIn)
    ShowScoreTable(scores::OnlineScoreList, x, w, ~c.GameMode, c.Level, c.GameFlags,
                   Title.tab == TitleTab::kOnline);
  PurgeRefreshedVariant();
  if (Title.tab == TitleTab::kAbout) {
    engine::DrawTextAligned(headingX, 50, "About", 1, 0);
    engine::BackdropTarget = kHiscoreTint;
    DrawAbout(x, w);
  }
  DrawConnectingNotice(x, w, Title.tab == TitleTab::kOnline);
}

// ---- Left-hand side ----------------------------------------------------------------
void DrawSettingsHints() {
  engine::ResetDrawState();
  engine::SetDrawColour(255, 255, 255);
  engine::UseFont(2, NarrowDisplay() ? 4 : 3);
  // On the smallest display the hint blinks, as settings matter most there.
  if (engine::Settings[engine::Width] == 800 && media::Millisecs() % 800 < 400)
    engine::SetDrawColour(255, 255, 0);
  engine::DrawTextAligned(4, 4, "Hit [Tab] for settings", 0, 0);
  engine::SetDrawColour(180, 255, 180);
  engine::UseFont(2, NarrowDisplay() ? 3 : 2);
  engine::DrawTextAligned(4, 35, "Redefine Controls", 0, 0);
  engine::DrawTextAligned(4, 55, "Audio Options", 0, 0);
  engine::DrawTextAligned(4, 75, "and Hi-Def gaming!", 0, 0);
}

void StartPrompt(int w) {
  const int cx = (VW() - w) / 2;
  const int y = VH() / 2 - 25 * Title.slide + 800;
  if (engine::Controls.ControlMode == 0) {
    engine::SetDrawColour(255, 255, 255);
    engine::UseCommonFont(7);
    engine::DrawTextAligned(cx, y, "Press Start (" + engine::BoundKeyName(engine::KeyBindings[engine::kControlAction1]) + ") To Begin",
                    1, 1);
    if (StartAllowed()) StartGame(true);
    Title.startInput = StartInputHeld();
  } else {
    engine::SetDrawColour(255, 150, 150);
    if (engine::MouseInRect(cx - 200, y - 40, 400, 80)) {
      engine::SetDrawColour(255, 255, 255);
      if (StartAllowed()) StartGame(false);
    }
    engine::UseCommonFont(7);
    engine::DrawTextAligned(cx, y, "Click Here to Start", 1, 1);
    Title.startInput = media::MouseDownOrClicked(1) != 0;
  }
  if (!Title.startInput) Title.startLatch = false;
}

void GameModeChoices(int w) {
  engine::UseFont(2, 6);
  const int d = 800 - 25 * Title.slide;
  const int x = (VW() - w) / 2 - 100;
  for (int mode = 0; mode < kModeCount; ++mode) {
    const int y = VH() / 2 - d + 200 + 50 * mode;
    engine::SetDrawColour(255, 255, 255, mode == game::Choice.GameMode ? 1.0f : 0.5f);
    engine::DrawTextAligned(x, y, kModeNames[mode], 0, 0);
    if (media::MouseDownOrClicked(1) && engine::MouseInRect(x, y, 200, 40) && !Title.clickLatch) {
      game::Choice.GameMode = mode;
      audio::PlaySfx(audio::kSfxMenuMove, 1, 1, 0);
      Title.clickLatch = true;
    }
  }
  media::SetAlpha(1);
}

// One step per press: the start latch holds until the direction is released.
// Arrows pressed for the settings panel do not move the choice behind it.
void UpDown() {
  if (Title.startLatch || Title.focus != FormFocus::kNone || !SettingsPanelAway()) return;
  if (engine::ControlDown(engine::kControlUp, 1) || engine::ControlDown(engine::kControlUp, 2)) {
    game::Choice.GameMode = game::Choice.GameMode - 1 < 0 ? kModeCount - 1 : game::Choice.GameMode - 1;
    audio::PlaySfx(audio::kSfxMenuMove, 0.95, 1, 0);
    Title.startLatch = true;
  }
  if (engine::ControlDown(engine::kControlDown, 1) || engine::ControlDown(engine::kControlDown, 2)) {
    game::Choice.GameMode = game::Choice.GameMode + 1 >= kModeCount ? 0 : game::Choice.GameMode + 1;
    audio::PlaySfx(audio::kSfxMenuMove, 1.05, 1, 0);
    Title.startLatch = true;
  }
}

bool ClickInputHeld() {
  for (int k : {media::key::Digit1, media::key::Digit2, media::key::Digit3, media::key::F1, media::key::F2, media::key::F3})
    if (media::KeyDownOrTapped(k)) return true;
  return media::MouseDownOrClicked(1) != 0;
}

void DrawLogo(int w) {
  engine::UseCommonFont(5);
  engine::SetDrawColour(255, 255, 255);
  const auto& logo = engine::Loaded.GameLogo;
  if (!logo) return;
  const int d = 800 - 25 * Title.slide;
  media::DrawImageFrame(logo, static_cast<float>((VW() - w) / 2),
                        static_cast<float>(VH() / 2 + d - media::ImageHeight(logo) / 2));
}

}  // namespace

void TitleMenu() {
  ResetTitleMenu();
  for (;;) {
    engine::BeginDrawFrame(1);
    engine::ResetDrawState();
    engine::DrawBackdrop();
    scores::SanitiseCredentials();

    // While the settings panel is out, keys and clicks are for the panel:
    // the click latch holds the tabs and the course choices until they are
    // let go with the panel away (up and down wait for it below, the start
    // already does).
    if (!SettingsPanelAway()) Title.clickLatch = true;

    const int w = PanelWidth();
    if (Title.slide < kSlideFrames) Title.slide += 1;
    const int panelX = VW() - w - 5 + (800 - 25 * Title.slide);
    DrawPanel(panelX, w);

    DrawSettingsHints();
    StartPrompt(w);
    GameModeChoices(w);
    UpDown();
    if (!ClickInputHeld()) Title.clickLatch = false;
    DrawLogo(w);

    engine::EndFrame(engine::Frame.TargetFPS, 1, 1);
    WatchAskedReplay();

    const bool escape = media::KeyDownOrTapped(media::key::Escape) != 0;
    if (escape && Title.focus != FormFocus::kNone) {
      // Escape in a login field leaves the field, not the title.
      Title.focus = FormFocus::kNone;
      Title.escapeLatch = true;
    }
    Title.escapeLatch = Title.escapeLatch && escape;
    if (!Title.escapeLatch && escape) return;
  }
}

}  // namespace ui
