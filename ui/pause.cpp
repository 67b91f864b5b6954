// The pause menu and screenshots: the two services the frame service offers
// on every screen.
#include "ui/pause.h"

#include <cmath>

#include "engine/assets.h"
#include "engine/controls.h"
#include "engine/display.h"
#include "engine/draw.h"
#include "engine/frame.h"
#include "engine/log.h"
#include "engine/mainflow.h"
#include "media/platform/clock.h"
#include "media/platform/files.h"
#include "media/render/graphics.h"
#include "media/render/image.h"
#include "media/platform/input.h"
#include "media/platform/keys.h"
#include "media/platform/paths.h"
#include "media/render/pixmap.h"
#include "media/base/random.h"
#include "scores/wire.h"
#include "ui/screens.h"

namespace ui {

namespace {

// The titles behind and over the menu keep their places and colours because
// the generator is seeded the same way every frame.
constexpr int kTitleSeed = 37171650;
constexpr int kTitlesUnder = 140, kTitlesOver = 40;
constexpr float kBoxX = 0.1f, kBoxY = 0.375f;  // box origin, fractions of the virtual screen
constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;

int VW() { return engine::Display.VirtualWidth; }
int VH() { return engine::Display.VirtualHeight; }

// Waits until Escape is let go. Sleeps a millisecond per poll: the menu must
// not reopen or close at once on the press that opened it.
void WaitForEscapeRelease() {
  while (media::KeyIsDown(media::key::Escape)) media::Delay(1);
  // The press that opened (or closed) the menu must not read as held after.
  media::FlushHits();
}

struct MenuInput {
  bool up = false, down = false, action = false;
};

// Every player's controls steer the menu, and so do the arrows and Space.
MenuInput ReadMenuInput() {
  MenuInput in;
  for (int p = 1; p <= engine::kMaxPlayers; ++p) {
    in.up = in.up || engine::ControlDown(engine::kControlUp, p);
    in.down = in.down || engine::ControlDown(engine::kControlDown, p);
    in.action = in.action || engine::ControlDown(engine::kControlAction1, p) ||
                engine::ControlDown(engine::kControlAction2, p);
  }
  in.up = in.up || media::KeyDownOrTapped(media::key::Up);
  in.down = in.down || media::KeyDownOrTapped(media::key::Down);
  in.action = in.action || media::KeyDownOrTapped(media::key::Space);
  return in;
}

// Titles first to last, turned with the picture, from the random stream as
// it stands (the caller seeds it).
void DrawTitles(int first, int last, float angle) {
  const media::Str title = engine::WindowTitle();
  for (int i = first; i <= last; ++i) {
    engine::SetDrawRotation(angle + 2.0f * static_cast<float>(i));
    const int b = media::RandInt(1, 5) * 50;
    const int g = media::RandInt(1, 5) * 50;
    const int r = media::RandInt(1, 5) * 50;
    engine::SetDrawColour(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b), 0.4f);
    const int y = media::RandInt(0, VH());
    const int x = media::RandInt(0, VW());
    engine::DrawTextAligned(x, y, title, 1, 1);
  }
}

// The back buffer as drawn so far, in display pixels, as a centre-handled
// image the size of the display.
media::ImagePtr FreezeBackBuffer() {
  const int w = engine::Display.DisplayWidth, h = engine::Display.DisplayHeight;
  auto image = media::TImage::Create(w, h, 1, media::kImageDynamic);
  if (!image) return nullptr;
  media::MidHandleImage(image);
  // Grabbed in virtual units so that the whole screen is taken, whatever the
  // virtual resolution; the grab comes back in display pixels.
  if (media::PixmapPtr shot = media::GrabPixmap(0, 0, VW(), VH())) {
    media::TPixmap& frame = image->Lock(0);
    for (int y = 0; y < frame.height && y < shot->height; ++y)
      for (int x = 0; x < frame.width && x < shot->width; ++x) frame.SetPixel(x, y, shot->Pixel(x, y));
  }
  return image;
}

// One item of the menu; picks `pick` when it is selected and the action is
// pressed with the lock open.
void MenuItem(int& y, const char* text, bool selected, bool action, int& lock, int& result, int pick) {
  y += 60;
  int indent = 0;
  engine::SetDrawColour(255, 255, 255, 1);
  if (selected) {
    engine::SetDrawColour(255, 255, 0, 1);
    indent = 20;
    if (action && lock == 0) {
      lock = 1;
      result = pick;
    }
  }
  engine::DrawTextAligned(media::Trunc(static_cast<float>(VW()) * kBoxX + static_cast<float>(indent) + 10), y,
                          text, 0, 0);
}

}  // namespace

media::Str FilterFileName(const media::Str& text) {
  media::Str out = text;
  for (const char* c : {"#", "'", ",", "`", ".", "\\", "/", ":", "|", "*", "?", "\""})
    out = media::Replace(out, c, "");
  return out;
}

media::Str ScreenshotFileName(const media::LocalTime& when) {
  return FilterFileName(media::Str(scores::GameWord) + " " + scores::GameTitle + " (Screenshot_" +
                        media::FormatDate(when) + "_" + media::FormatTime(when) + ")") +
         ".png";
}

int PauseMenu() {
  // The menu's backdrop reseeds and draws; the game goes on with its own
  // sequence, so a pause never changes how the game plays out.
  const media::KeepRandomState keep;
  WaitForEscapeRelease();
  const media::ImagePtr frozen = FreezeBackBuffer();
  int selection = 0;  // 0 "Continue", 1 "Quit"
  int result = engine::kPauseNotRun;  // until a choice is made
  int lock = 1;       // an input held at opening picks nothing
  float angle = 0, phase = 0;  // degrees
  while (result == engine::kPauseNotRun) {
    engine::BeginDrawFrame(1);
    engine::ResetDrawState();
    engine::SetBlendKind(1);
    phase += 0.4f;
    const float sx = 1.5f + 0.5f * std::sin(phase * kDegToRad);
    const float sy = 1.5f + 0.5f * std::sin(1.3f * phase * kDegToRad);
    engine::SetDrawScale(sx, sy);
    angle += 0.1f;
    engine::SetDrawRotation(angle);
    engine::UseCommonFont(7);
    if (frozen)
      media::DrawImageFrame(frozen, static_cast<float>(VW() / 2), static_cast<float>(VH() / 2), 0);
    media::SeedRandom(kTitleSeed);
    DrawTitles(1, kTitlesUnder, angle);

    engine::SetDrawRotation(0);
    engine::SetDrawScale(1);
    engine::SetDrawColour(0, 0, 0, 0.5f);
    media::DrawRect(static_cast<float>(VW()) * kBoxX, static_cast<float>(VH()) * kBoxY,
                    static_cast<float>(VW() / 6), static_cast<float>(VH() / 4));

    const MenuInput in = ReadMenuInput();
    if (in.up && lock == 0) {
      selection -= 1;
      lock = 1;
    }
    if (in.down && lock == 0) {
      selection += 1;
      lock = 1;
    }
    if (!in.action && !in.down && !in.up) lock = 0;

    int y = media::Trunc(static_cast<float>(VH()) * kBoxY);
    engine::SetDrawColour(255, 255, 255);
    engine::UseCommonFont(7);
    if (selection < 0) selection = 1;
    MenuItem(y, "Continue", selection == 0, in.action, lock, result, engine::kPauseContinue);
    MenuItem(y, "Quit", selection == 1, in.action, lock, result, engine::kPauseQuit);
    // Wrapping downward after drawing shows one frame with no item lit.
    if (selection > 1) selection = 0;

    engine::SetDrawScale(sx, sy);
    DrawTitles(kTitlesUnder + 1, kTitlesUnder + kTitlesOver, angle);
    engine::EndFrame(engine::Frame.TargetFPS, 1, 1);
    if (media::KeyDownOrTapped(media::key::Escape))
      result = selection == 1 ? engine::kPauseQuit : engine::kPauseContinue;
  }
  WaitForEscapeRelease();
  return result;
}

void TakeScreenshot() {
  engine::LogLine("");
  engine::LogLine("\tScreenshot");
  // Screenshots go beside the game folder, not into it.
  const media::Str gameFolder = media::CurrentDir();
  media::ChangeDir("..");
  engine::LogLine("\tGrabbing Screenshot");
  const media::PixmapPtr shot = media::GrabPixmap(0, 0, VW(), VH());

  // The notice is shown before the (slow) save.
  engine::ResetDrawState();
  engine::UseCommonFont(5);
  engine::DrawTextAligned(VW() / 2, VH() / 2 - 30, "Saving Screenshot", 1, 1);
  engine::UseCommonFont(6);
  engine::DrawTextAligned(VW() / 2, VH() / 2 + 30, "Sometimes, this takes a while!", 1, 1);
  media::FlipDisplay(-1);

  // One clock reading for date and time, so a save at midnight cannot mix days.
  const media::Str name = ScreenshotFileName(media::CurrentLocalTime());
  engine::LogLine("\tSaving Screenshot : " + name);
  // Written through a temporary file: a failed save leaves no half picture.
  // In place that is the folder above the game folder; an installed game
  // saves to the player's pictures folder instead.
  const int saved = shot ? media::SavePixmapPNG(*shot, media::ScreenshotFolder() + name, 9) : 0;
  engine::LogLine("\tSaved Screenshot " + std::to_string(saved));
  engine::LogLine("");
  media::ChangeDir(gameFolder);
  // The notice says what happened: an unwritable folder or a full disk
  // must not look like a saved picture.
  engine::PostComment(saved == 1 ? "Saved Screenshot" : "Screenshot could not be saved", 1);
}

}  // namespace ui
