// The title menu's state, kept across frames for the whole loop (entry point
// ui::TitleMenu in ui/screens.h).
#pragma once
#include <array>

namespace ui {

constexpr int kAboutLineCount = 30;
// The about page, lines 1-30 (entry 0 unused).
extern const std::array<const char*, kAboutLineCount + 1> AboutLines;

struct TitleMenuState {
  int slide = 0;            // frames of the slide-in, 0-32; 0 again after every game
  int tab = 0;              // 0 hiscores, 1 online, 2 about
  int focus = 0;            // 0 none, 1 user-name field, 2 password field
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
