// The front end as a whole: its screens handed to the frame service, and
// (for tests) everything back to its start.
#pragma once

namespace ui {

// Registers the pause menu, the settings panel, screenshots and the closing
// screen with the frame service, and the answers to an end signal and to a
// lost display with the media layer.
void InstallScreens();

// game::ResetGame, then the title menu with its tabs, the score tables' view
// and the settings panel; the screens installed again.
void ResetFrontEnd();

}  // namespace ui
