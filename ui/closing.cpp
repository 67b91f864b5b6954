// The closing sequence: every way out of the program ends here. It saves
// first, logs the farewell, shows one "Thanks for Playing" frame, waits for
// the player to let go of what closed it and to press something, and ends
// the process.
#include "engine/assets.h"
#include "engine/backdrop.h"
#include "engine/controls.h"
#include "engine/display.h"
#include "engine/draw.h"
#include "engine/log.h"
#include "engine/setup.h"
#include "media/platform/clock.h"
#include "media/render/graphics.h"
#include "media/platform/input.h"
#include "media/platform/keys.h"
#include "media/platform/platform.h"
#include "scores/scorefile.h"
#include "ui/screens.h"

namespace ui {

namespace {

constexpr int kReleasePassMs = 16;
constexpr int kReleasePasses = 120;  // about two seconds to let go

// Set while the sequence runs, so that a signal arriving during its waits
// only cuts them short instead of starting it again.
bool g_closing = false;
struct ClosingScope {
  ClosingScope() { g_closing = true; }
  ~ClosingScope() { g_closing = false; }  // reached only when a test unwinds
};

// Any keyboard or joystick input the scan finds (none while F11 or F12 is
// held), mouse button 1 or 2, Alt+F4, or a close request.
bool AnyInputHeld() {
  if (engine::ScanInput() > 0) return true;
  if (media::MouseDownOrClicked(1) || media::MouseDownOrClicked(2)) return true;
  const bool alt = media::KeyIsDown(media::key::LeftAlt) || media::KeyIsDown(media::key::RightAlt);
  if (alt && media::KeyIsDown(media::key::F4)) return true;
  return media::CloseRequested() != 0;
}

struct FarewellLine {
  int dy;  // below the middle of the screen, virtual units
  int r, g, b;
  const char* text;
};
constexpr FarewellLine kFarewell[] = {
    {40, 255, 255, 180, "Why not take the next few minutes to hop back to the site"},
    {80, 255, 255, 180, "where you found this game, and leave a comment."},
    {130, 255, 255, 180, "Good or bad, every little helps."},
    {180, 255, 210, 180, "There are so many wonderful homebrew communities"},
    {220, 255, 210, 180, "and developers out there, who bring you hundreds"},
    {260, 255, 210, 180, "of free games, every month."},
    {320, 255, 255, 180, "Give a little back."},
    {380, 180, 255, 255, "Feedback is King"},
};

void DrawFarewell() {
  const int vw = engine::Display.VirtualWidth, vh = engine::Display.VirtualHeight;
  media::Cls();
  engine::BeginDrawFrame(1);
  engine::DrawBackdrop();
  engine::ResetDrawState();
  if (engine::Loaded.EngineLogo) media::DrawImageFrame(engine::Loaded.EngineLogo, 256, 256, 0);
  if (engine::Loaded.SiteLogo)
    media::DrawImageFrame(engine::Loaded.SiteLogo, static_cast<float>(vw - 256), 256, 0);
  engine::UseFont(1, 6);
  engine::SetDrawColour(180, 255, 255, 1);
  engine::DrawTextAligned(vw / 2, vh / 2, "Thanks for Playing", 1, 1);
  engine::UseFont(2, 5);
  for (const FarewellLine& line : kFarewell) {
    engine::SetDrawColour(static_cast<float>(line.r), static_cast<float>(line.g),
                          static_cast<float>(line.b));
    engine::DrawTextAligned(40, vh / 2 + line.dy, line.text, 0, 0);
  }
  media::FlipDisplay(-1);
}

}  // namespace

void SaveForExit() {
  engine::RemoveCrashMarker();
  engine::SaveSetup();
  const scores::ScoreFileReport saved = scores::SaveScores();
  if (!saved.note.empty()) engine::LogLine(saved.note);
}

void CloseProgram() {
  ClosingScope scope;
  media::ShowPointer();
  SaveForExit();
  for (const char* line : {"Closing Up", "", "Bye!", "", "Play again, soon!!"}) engine::LogLine(line);
  if (media::GraphicsOpen()) DrawFarewell();
  // Drawn once, not redrawn: no EndFrame, so music and effects stand still.
  // A signal to end skips both waits.
  bool held = true;
  for (int pass = 0; held && pass < kReleasePasses && !media::EndSignalled(); ++pass) {
    media::FlushHits();  // only what is held keeps the wait going
    held = AnyInputHeld();
    media::Delay(kReleasePassMs);
  }
  // A press from here on ends it, however short (no frame lets it go).
  // A millisecond's sleep per poll keeps the wait off the processor.
  media::FlushHits();
  while (!media::EndSignalled() && !AnyInputHeld()) media::Delay(1);
  media::CloseGraphics();
  engine::CloseLog();
  media::EndProgram();
}

void CloseOnSignal() {
  if (g_closing) return;  // the running sequence sees the signal itself
  CloseProgram();
}

void CloseOnLostDisplay() {
  engine::LogLine("Closing Up");
  engine::LogLine("\tThe display was lost");
  SaveForExit();
  engine::CloseLog();
}

}  // namespace ui
