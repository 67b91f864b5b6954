// The title menu: the banded backdrop, the settings hints, the game-mode
// choices, the start prompt and its latches, the logo, and the path into a
// game and back. The right-hand panel with its tabs has its own section.
#include "ui/title.h"

#include "audio/sfx.h"
#include "engine/assets.h"
#include "engine/display.h"
#include "engine/frame.h"
#include "engine/settings.h"
#include "game/objects.h"
#include "game/play.h"
#include "media/clock.h"
#include "media/graphics.h"
#include "media/input.h"
#include "scores/online.h"
#include "ui/backdrop.h"
#include "ui/controls.h"
#include "ui/draw.h"
#include "ui/screens.h"

namespace ui {

TitleMenuState Title;

void ResetTitleMenu() { Title = TitleMenuState{}; }

namespace {

constexpr int kEnter = 13, kEscape = 27;
constexpr int kKey1 = 49, kKey2 = 50, kKey3 = 51, kF1 = 112, kF2 = 113, kF3 = 114;
constexpr int kSlideFrames = 32;
constexpr int kModeCount = 3;
const char* const kModeNames[kModeCount] = {"Path A", "Path B", "Random"};

int VW() { return engine::Display.VirtualWidth; }
int VH() { return engine::Display.VirtualHeight; }
bool NarrowDisplay() { return engine::Display.DisplayWidth < 900; }
// Width of the right-hand panel, virtual units.
int PanelWidth() { return engine::Display.DisplayWidth >= 900 ? 335 : 415; }

// Start inputs stay inert while the settings panel is out.
bool SettingsPanelAway() { return engine::Frame.SettingsOpen == 0; }

bool StartAllowed() {
  return Title.startInput && !Title.startLatch && SettingsPanelAway() && Title.focus == 0;
}

// Any of the action buttons, up or down of any player, or Enter.
bool StartInputHeld() {
  static constexpr int kStartControls[] = {kControlAction1, kControlAction2, kControlAction3,
                                           kControlAction4, kControlUp,      kControlDown};
  for (int p = 1; p <= kMaxPlayers; ++p)
    for (int c : kStartControls)
      if (ControlDown(c, p)) return true;
  return media::KeyIsDown(kEnter) != 0;
}

// Plays one game and comes back with the latches set, so that inputs still
// held from the game do not act on the menu, and the menu slides in again.
void StartGame(bool movePointer) {
  audio::PlaySfx(98, 1.5, 1, 0);
  engine::Frame.PauseState = 1;
  if (movePointer) media::MoveMouse(static_cast<float>(VW()), static_cast<float>(VH()));
  engine::Frame.PlayStartMillis = media::Millisecs();
  Title.gamesStarted += 1;
  game::PlayGame();
  engine::Frame.PauseState = 0;
  // The score screens' scroll position and highlighted row reset here once
  // they exist.
  Title.startLatch = true;
  Title.escapeLatch = true;
  Title.clickLatch = true;
  Title.slide = 0;
}

// ---- Right-hand panel --------------------------------------------------------------
// The tabs (hiscores, online, about), the score tables and the login form
// come with the score screens; until then the backdrop keeps the hiscore tint.
void DrawPanel(int /*panelX*/, int /*panelWidth*/) {
  BackdropTarget = {0.0f, 0.2f, 1.0f};
}

// ---- Left-hand side ----------------------------------------------------------------
void DrawSettingsHints() {
  ResetDrawState();
  SetDrawColour(255, 255, 255);
  engine::UseFont(2, NarrowDisplay() ? 4 : 3);
  // On the smallest display the hint blinks, as settings matter most there.
  if (engine::Settings[engine::Width] == 800 && media::Millisecs() % 800 < 400)
    SetDrawColour(255, 255, 0);
  DrawTextAligned(4, 4, "Hit [Tab] for settings", 0, 0);
  SetDrawColour(180, 255, 180);
  engine::UseFont(2, NarrowDisplay() ? 3 : 2);
  DrawTextAligned(4, 35, "Redefine Controls", 0, 0);
  DrawTextAligned(4, 55, "Audio Options", 0, 0);
  DrawTextAligned(4, 75, "and Hi-Def gaming!", 0, 0);
}

void StartPrompt(int w) {
  const int cx = (VW() - w) / 2;
  const int y = VH() / 2 - 25 * Title.slide + 800;
  if (Controls.ControlMode == 0) {
    SetDrawColour(255, 255, 255);
    engine::UseCommonFont(7);
    DrawTextAligned(cx, y, "Press Start (" + BoundKeyName(engine::KeyBindings[kControlAction1]) + ") To Begin",
                    1, 1);
    if (StartAllowed()) StartGame(true);
    Title.startInput = StartInputHeld();
  } else {
    SetDrawColour(255, 150, 150);
    if (MouseInRect(cx - 200, y - 40, 400, 80)) {
      SetDrawColour(255, 255, 255);
      if (StartAllowed()) StartGame(false);
    }
    engine::UseCommonFont(7);
    DrawTextAligned(cx, y, "Click Here to Start", 1, 1);
    Title.startInput = media::MouseIsDown(1) != 0;
  }
  if (!Title.startInput) Title.startLatch = false;
}

void GameModeChoices(int w) {
  engine::UseFont(2, 6);
  const int d = 800 - 25 * Title.slide;
  const int x = (VW() - w) / 2 - 100;
  for (int mode = 0; mode < kModeCount; ++mode) {
    const int y = VH() / 2 - d + 200 + 50 * mode;
    SetDrawColour(255, 255, 255, mode == game::Choice.GameMode ? 1.0f : 0.5f);
    DrawTextAligned(x, y, kModeNames[mode], 0, 0);
    if (media::MouseIsDown(1) && MouseInRect(x, y, 200, 40) && !Title.clickLatch) {
      game::Choice.GameMode = mode;
      audio::PlaySfx(98, 1, 1, 0);
      Title.clickLatch = true;
    }
  }
  media::SetAlpha(1);
}

// One step per press: the start latch holds until the direction is released.
void UpDown() {
  if (Title.startLatch || Title.focus != 0) return;
  if (ControlDown(kControlUp, 1) || ControlDown(kControlUp, 2)) {
    game::Choice.GameMode = game::Choice.GameMode - 1 < 0 ? kModeCount - 1 : game::Choice.GameMode - 1;
    audio::PlaySfx(98, 0.95, 1, 0);
    Title.startLatch = true;
  }
  if (ControlDown(kControlDown, 1) || ControlDown(kControlDown, 2)) {
    game::Choice.GameMode = game::Choice.GameMode + 1 >= kModeCount ? 0 : game::Choice.GameMode + 1;
    audio::PlaySfx(98, 1.05, 1, 0);
    Title.startLatch = true;
  }
}

bool ClickInputHeld() {
  for (int k : {kKey1, kKey2, kKey3, kF1, kF2, kF3})
    if (media::KeyIsDown(k)) return true;
  return media::MouseIsDown(1) != 0;
}

void DrawLogo(int w) {
  engine::UseCommonFont(5);
  SetDrawColour(255, 255, 255);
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
    BeginDrawFrame(1);
    ResetDrawState();
    DrawBackdrop();
    scores::SanitiseCredentials();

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

    const bool escape = media::KeyIsDown(kEscape) != 0;
    Title.escapeLatch = Title.escapeLatch && escape;
    if (!Title.escapeLatch && escape) return;
  }
}

}  // namespace ui
