// The title menu's state, kept across frames for the whole loop (entry point
// ui::TitleMenu in ui/screens.h).
#pragma once
#include <array>

namespace ui {

constexpr int kAboutLineCount = 30;
// The about page, lines 1-30 (entry 0 unused).
extern const std::array<const char*, kAboutLineCount + 1> AboutLines;

// The right-hand panel's tabs, in the order they are shown.
enum class TitleTab : int { kHiscores = 0, kOnline = 1, kAbout = 2 };
constexpr int kTitleTabCount = 3;

// The login form's field that takes the typing, if any.
enum class FormFocus : int { kNone = 0, kName = 1, kPassword = 2 };

struct TitleMenuState {
  int slide = 0;            // frames of the slide-in, 0-32; 0 again after every game
  TitleTab tab = TitleTab::kHiscores;
  FormFocus focus = FormFocus::kNone;
  bool loggedIn = false;    // logged in to the score server (the online tab)
  bool clickLatch = false;  // a click or tab key acted; cleared when all are released
  bool startLatch = false;  // set after a game and by up/down; cleared when start is released
  bool escapeLatch = false; // set after a game; cleared when Escape is released
  bool startInput = false;  // a start input was held in the previous frame
  int gamesStarted = 0;     // games started from this menu
};

extern TitleMenuState Title;

// Back to the state at program start (tests).
void ResetTitleMenu();

}  // namespace ui
