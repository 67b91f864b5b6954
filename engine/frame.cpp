// The frame service. EndFrame runs the same steps, in the same order, at the
// end of every frame of every screen.
#include "engine/frame.h"

#include <algorithm>
#include <memory>

#include "audio/music.h"
#include "engine/assets.h"
#include "engine/controls.h"
#include "engine/display.h"
#include "engine/draw.h"
#include "assets/icon_cells.h"
#include "engine/settings.h"
#include "engine/setup.h"
#include "media/platform/clock.h"
#include "media/render/graphics.h"
#include "media/platform/input.h"
#include "media/platform/keys.h"
#include "media/platform/platform.h"
#include "media/platform/process.h"

namespace engine {

FrameService Frame;

namespace {
FrameHooks g_hooks;

void DrawPopups() {
  UseCommonFont(3);
  ResetDrawState();
  for (const auto& p : Frame.PopupList) {
    --p->t;
    p->y -= 0.25f;
    SetDrawColour(static_cast<float>(p->r), static_cast<float>(p->g),
                      static_cast<float>(p->b), p->t / 120.0f);
    DrawTextAligned(media::Trunc(p->x - Frame.ViewOffsetX), media::Trunc(p->y),
                        std::to_string(p->n), 1, 1);
    if (p->t <= 0) Frame.PopupList.Remove(p);
  }
}

void DrawDebugOverlay() {
  SetDrawColour(255, 255, 255);
  DrawTextAligned(2, 2, std::to_string(Frame.FPS), 0, 0);
  UseCommonFont(2);
  auto line = [](int y, const media::Str& text) { DrawTextAligned(2, y, text, 0, 0); };
  line(40, "Collection : " + std::to_string(Frame.LastCollection));
  line(60, "Used Memory : " + std::to_string(media::AllocatedBytes()));
  line(80, "Drawn Images : " + std::to_string(Frame.DrawnCount[1]) + "/" +
               std::to_string(Frame.DrawLimit[1]));
  line(100, "Drawn Glow : " + std::to_string(Frame.DrawnCount[2]) + "/" +
                std::to_string(Frame.DrawLimit[2]));
  line(120, "Drawn Particles : " + std::to_string(Frame.DrawnCount[3]) + "/" +
                std::to_string(Frame.DrawLimit[3]));
  line(150, "Hit F12 to remove this");
  media::SetScale(1.5f, 1.5f);
}

void DrawComments() {
  media::SetScale(1, 1);
  UseCommonFont(3);
  // The lowest line's box ends at the bottom edge, and each newer one sits
  // a whole line above: on small displays the font is taller than the
  // 16 units the lines were first laid out for.
  const int height = media::TextHeight();
  int y = Display.VirtualHeight - std::max(16, height);
  const int step = std::max(14, height);
  for (const auto& c : Frame.CommentList) {
    ++c->tick;
    const bool fresh = c->tick < 60;  // yellow with black text at first
    if (fresh) SetDrawColour(255, 255, 0, 0.7f);
    else SetDrawColour(0, 0, 0, 0.7f);
    media::DrawRect(0, static_cast<float>(y), static_cast<float>(media::TextWidth(c->txt)),
                    static_cast<float>(media::TextHeight()));
    if (fresh) SetDrawColour(0, 0, 0, 1);
    else SetDrawColour(255, 255, 255, 1);
    DrawTextAligned(0, y, c->txt, 0, 0);
    y -= step;
    if (c->tick == 180) Frame.CommentList.Remove(c);
  }
}
}  // namespace

void ResetFrameService() {
  Frame = FrameService{};
}

void SetFrameHooks(const FrameHooks& hooks) { g_hooks = hooks; }

const FrameHooks& CurrentFrameHooks() { return g_hooks; }

void CloseProgram() {
  if (g_hooks.closeProgram) g_hooks.closeProgram();
  media::EndProgram();  // a close hook that came back: end anyway
}

void PostComment(const media::Str& text, int c) {
  auto comment = std::make_shared<Comment>();
  comment->txt = text;
  comment->c = c;
  Frame.CommentList.AddLast(comment);
}

int EndFrame(int /*nominalRate*/, int /*flag*/, int showPointer) {
  // A pad plugged in since the last frame is usable from the next one.
  RefreshJoysticks();

  // 1. Popups.
  DrawPopups();

  // 2. Tab toggles the settings panel and saves the settings.
  if (media::KeyHitCount(media::key::Tab)) {
    Frame.SettingsOpen = 1 - Frame.SettingsOpen;
    SaveSetup();
  }

  // 3. Memory pass every other frame.
  if (Frame.FrameParity == 1) Frame.LastCollection = media::TrimHeap();

  // 4. Screenshot and pause keys, only on frames that are shown.
  int result = kPauseNotRun;
  if (Frame.FrameParity == 0 || Settings[ESS] == 0) {
    if (media::KeyHitCount(media::key::F11) && g_hooks.takeScreenshot) g_hooks.takeScreenshot();
    if (media::KeyDownOrTapped(media::key::Escape) && Frame.PauseState == PauseMode::kInGame) {
      Frame.PauseState = PauseMode::kMenuOpen;
      const int started = media::Millisecs();
      result = g_hooks.pauseMenu ? g_hooks.pauseMenu() : kPauseContinue;
      Frame.PauseState = PauseMode::kInGame;
      Frame.PlayStartMillis += media::Millisecs() - started;
    }
  }

  // 5. The settings panel.
  if (g_hooks.settingsScreen) g_hooks.settingsScreen();

  // 6-8. Debug overlay.
  ResetDrawState();
  media::SetScale(1.5f, 1.5f);
  UseCommonFont(1);
  if (media::KeyHitCount(media::key::F12)) Frame.ShowDebug = 1 - Frame.ShowDebug;
  if (Frame.ShowDebug == 1) DrawDebugOverlay();

  // 9. Pointer.
  if (showPointer == 1 || Frame.SettingsOpen == 1)
    media::DrawImageFrame(Loaded.Icons, media::VirtualMouseX() + 12, media::VirtualMouseY() + 12,
                          assets::icon::kPointer);

  // 10. Latch the mouse for the next frame's widgets.
  Frame.OldMouseX = Frame.MouseX;
  Frame.OldMouseY = Frame.MouseY;
  Frame.MouseX = media::Trunc(media::VirtualMouseX());
  Frame.MouseY = media::Trunc(media::VirtualMouseY());
  Frame.MouseClick1 = media::MouseHitCount(1);
  Frame.MouseClick2 = media::MouseHitCount(2);
  // Presses from before the frame that ends now stop reading as held.
  media::LatchTaps();

  // 11. Pace at about 60 frames per second; always sleeps at least once. The
  // drawing so far is handed to the driver first, so a GPU (or a GL that
  // rasterizes on its own threads, or the software rasterizer's pool)
  // works through it during the wait instead of after it. A clock that
  // went backwards (or wrapped) ends the wait instead of stretching it over
  // the whole jump.
  media::SubmitDrawing();
  const double due = (Frame.LastFrameMillis - 2) + 1000.0 / 60.0;
  int now;
  do {
    media::Delay(1);
    now = media::Millisecs();
  } while (now < due && now >= Frame.LastFrameMillis - 2);

  // 12. Music.
  audio::MusicTick();

  // 13. Comments, oldest lowest.
  DrawComments();

  // 14. Present (every other frame in slow-system mode).
  if (Settings[ESS] == 0 || Frame.FrameParity == 0) media::FlipDisplay(0);

  // 15. Measure.
  Frame.FrameMillis = media::Millisecs() - Frame.LastFrameMillis;
  const int length = Frame.FrameMillis > 0 ? Frame.FrameMillis : 1;
  Frame.FPS = (1000 / length + 2 * Frame.FPS) / 3;
  Frame.LastFrameMillis = media::Millisecs();

  // 16.
  Frame.FrameParity = 1 - Frame.FrameParity;

  // 17. Alt+F4 or the window's close button ends the program.
  const bool alt = media::KeyIsDown(media::key::LeftAlt) || media::KeyIsDown(media::key::RightAlt);
  if ((media::KeyIsDown(media::key::F4) && alt) || media::CloseRequested()) CloseProgram();

  return result;
}

}  // namespace engine
