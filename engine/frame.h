// The frame service: EndFrame ends every frame of every screen (popups,
// settings toggle, screenshot and pause keys, the settings panel, the debug
// overlay, the pointer, the mouse latch, pacing, the music tick, comments,
// present, the frame-rate measure, the close request). Its state lives for
// the whole run.
#pragma once
#include <array>

#include "media/base/list.h"
#include "media/base/mstring.h"

namespace engine {

// An on-screen notice, shown for 180 frames at the bottom left.
struct Comment {
  int tick = 0;    // frames shown so far
  media::Str txt;  // the text
  int c = 0;       // given by the poster; nothing reads it
};

// A floating number (nothing in this game creates them; the list stays empty).
struct ScorePopup {
  int n = 0;            // the number shown
  float x = 0, y = 0;   // play-field units
  int t = 0;            // frames left
  int r = 0, g = 0, b = 0;
};

// Whether Escape may pause: not in the front end, yes while a game runs, and
// not again while the pause menu is open.
enum class PauseMode : int { kFrontEnd = 0, kInGame = 1, kMenuOpen = 2 };

// The pause menu's answer, as EndFrame passes it on.
enum PauseChoice : int {
  kPauseNotRun = 0,    // the menu did not run in this frame
  kPauseContinue = 1,  // back to the game
  kPauseQuit = 99,     // the game is abandoned
};

struct FrameService {
  PauseMode PauseState = PauseMode::kFrontEnd;
  int PlayStartMillis = 0;   // ms; pauses are added so play time leaves them out
  int SettingsOpen = 0;      // settings panel requested (Tab)
  int ShowDebug = 1;         // debug overlay (F12); the engine test turns it off
  int FrameParity = 0;       // flipped at the end of every EndFrame
  int LastFrameMillis = 0;   // ms, end of the previous frame
  int FrameMillis = 0;       // ms, length of the last frame
  int FPS = 0;               // smoothed frame rate
  int TargetFPS = 60;        // nominal rate, 60 or 30 (set by the engine test)
  float ViewOffsetX = 0;     // the game's horizontal view offset, play-field units; 0 outside play
  int MouseX = 0, MouseY = 0;        // latched pointer, virtual units
  int OldMouseX = 0, OldMouseY = 0;  // the previous frame's
  int MouseClick1 = 0, MouseClick2 = 0;  // clicks latched this frame
  long long LastCollection = 0;      // bytes the last memory pass gave back
  std::array<int, 20> DrawnCount{};  // sprites drawn this frame by kind (1-10 used)
  std::array<int, 20> DrawLimit{0, 50000, 50000};  // per-kind budgets (set by the engine test)
  media::ObjList<Comment> CommentList;
  media::ObjList<ScorePopup> PopupList;
};

extern FrameService Frame;

// The screens that EndFrame runs live above the framework, so the program
// hands them in at start-up. A hook left empty does nothing: no screenshot,
// no settings panel, the pause menu continues at once, and a close request
// ends the program without a farewell.
struct FrameHooks {
  int (*pauseMenu)() = nullptr;        // runs the pause menu: a PauseChoice
  void (*settingsScreen)() = nullptr;  // one frame of the settings panel
  void (*takeScreenshot)() = nullptr;  // saves the back buffer as a picture
  void (*closeProgram)() = nullptr;    // saves, says goodbye, ends the process
};
void SetFrameHooks(const FrameHooks& hooks);
const FrameHooks& CurrentFrameHooks();

// Ends the program through the close hook (or at once without one); does
// not return.
[[noreturn]] void CloseProgram();

// Back to the start values (tests; the start-up sets the rest). The hooks
// stay as they are.
void ResetFrameService();

// Ends the frame. Returns the pause menu's choice when it ran during this
// call, else kPauseNotRun. The two first arguments are the caller's
// nominal rate and flag; pacing always aims at 60 frames per second.
int EndFrame(int nominalRate, int flag, int showPointer);

void PostComment(const media::Str& text, int c);

}  // namespace engine
