// The settings panel's widgets: the option button, the volume slider and
// the key (redefinition) button. Each takes its layout, tests the latched
// pointer, acts, draws, and returns, in that order. Positions are virtual
// units; the option button adds the panel offset itself, the others are
// given panel-relative positions already moved by it.
#pragma once
#include <array>
#include <vector>

#include "media/base/mstring.h"

namespace ui {

// Up to six labels; the empty ones do not count. A label with a "|" is
// drawn on two lines.
using OptionLabels = std::array<media::Str, 6>;

// Shows Settings[slot] by its label and the icon cell (cell + value; cell is
// value 0's, from engine/icon_cells.h), and
// cycles the value through as many values as there are labels on a click.
// A first label "AUDIO" takes the labels from AudioDriverList ("Audio
// Driver|" + name, at most six). 1 while the pointer is over it.
int OptionButton(int slot, int x, int y, int cell, const OptionLabels& labels);

// A 0-100 slider; the held left button sets the value from the pointer.
// Returns the new value (callers snap it to 0 and 100 near the ends).
int VolumeSlider(int value, int x, int y, const media::Str& label);

// The button of KeyBindings[entry]: 48 x 48, lit while it is pointed at
// (panel fully open) or its input is held. While the panel is fully open
// and it is pointed at, the first active input (a code above 8) is taken,
// Backspace clears it, and codes 1-7 are ignored. pointed: the pointer is
// over it and no other button it overlaps is nearer (NearestKeyButton).
void KeyButton(int entry, int x, int y, bool pointed);

// Of key buttons with these top-left corners, the one under the latched
// pointer whose centre is nearest to it, or -1: the action diamond's
// buttons overlap, and one press must bind one of them.
int NearestKeyButton(const std::vector<std::array<int, 2>>& corners);

// The icon cell shown for a code: the key cap for keys and unassigned, else
// the joystick's axis, hat or button.
int KeyButtonCell(int code);

}  // namespace ui
