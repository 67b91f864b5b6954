// The settings panel's state (entry point ui::SettingsScreen in
// ui/screens.h; its widgets in ui/widgets.h).
#pragma once

namespace ui {

constexpr int kPanelHidden = -300;  // offset of the panel out of sight
constexpr int kPanelOpen = 20;      // offset of the panel fully down
constexpr int kPanelStep = 32;      // slide per frame

// The panel's vertical slide position, virtual units: -300 hidden, 20 open,
// in steps of 32 between. Kept for the whole run.
extern int& PanelOffset;

// True once the panel has slid nearly out of sight (offset below -250):
// the title menu starts no game before that.
bool PanelSlidAway();

// The renderer button's labels by GfxEngine value: what runs in each slot
// (Setup.ini keeps the values "OpenGL", "DX9" and "DX7").
extern const char* const RendererLabels[3];

// Hidden again (tests).
void ResetSettingsScreen();

}  // namespace ui
