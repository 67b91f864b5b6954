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
#include "media/clock.h"
#include "media/graphics.h"
#include "media/input.h"
#include "media/keys.h"
#include "scores/online.h"
#include "ui/nameentry.h"
#include "ui/screens.h"
#include "ui/settings_screen.h"

namespace ui {

TitleMenuState Title;

void ResetTitleMenu() { Title = TitleMenuState{}; }

namespace {

constexpr int kSlideFrames = 32;
constexpr int kModeCount = 3;
const char* const kModeNames[kModeCount] = {"Path A", "Path B", "Random"};

int VW() { return engine::Display.VirtualWidth; }
int VH() { return engine::Display.VirtualHeight; }
bool NarrowDisplay() { return engine::Display.DisplayWidth < 900; }
// Width of the right-hand panel, virtual units.
int PanelWidth() { return engine::Display.DisplayWidth >= 900 ? 335 : 415; }

// Start inputs stay inert until the settings panel has slid nearly away.
bool SettingsPanelAway() { return PanelSlidAway(); }

bool StartAllowed() {
  return Title.startInput && !Title.startLatch && SettingsPanelAway() && Title.focus == 0;
}

// Any of the action buttons, up or down of any player, or Enter.
bool StartInputHeld() {
  static constexpr int kStartControls[] = {engine::kControlAction1, engine::kControlAction2, engine::kControlAction3,
                                           engine::kControlAction4, engine::kControlUp,      engine::kControlDown};
  for (int p = 1; p <= engine::kMaxPlayers; ++p)
    for (int c : kStartControls)
      if (engine::ControlDown(c, p)) return true;
  return media::KeyIsDown(media::key::Enter) != 0;
}

// Plays one game and comes back with the latches set, so that inputs still
// held from the game do not act on the menu, and the menu slides in again.
void StartGame(bool movePointer) {
  audio::PlaySfx(audio::kSfxMenuMove, 1.5, 1, 0);
  engine::Frame.PauseState = 1;
  if (movePointer) media::MoveMouse(static_cast<float>(VW()), static_cast<float>(VH()));
  engine::Frame.PlayStartMillis = media::Millisecs();
  Title.gamesStarted += 1;
  FileGame(game::PlayGame());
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
  engine::BackdropTarget = {0.0f, 0.2f, 1.0f};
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
    engine::SetDrawColour(255, 255, 255, mode == game::Choice.GameMode ? 1.0f : 0.5f);
    engine::DrawTextAligned(x, y, kModeNames[mode], 0, 0);
    if (media::MouseIsDown(1) && engine::MouseInRect(x, y, 200, 40) && !Title.clickLatch) {
      game::Choice.GameMode = mode;
      audio::PlaySfx(audio::kSfxMenuMove, 1, 1, 0);
      Title.clickLatch = true;
    }
  }
  media::SetAlpha(1);
}

// One step per press: the start latch holds until the direction is released.
void UpDown() {
  if (Title.startLatch || Title.focus != 0) return;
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
    if (media::KeyIsDown(k)) return true;
  return media::MouseIsDown(1) != 0;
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

    const bool escape = media::KeyIsDown(media::key::Escape) != 0;
    Title.escapeLatch = Title.escapeLatch && escape;
    if (!Title.escapeLatch && escape) return;
  }
}

}  // namespace ui
