// The settings panel's widgets: the option button, the volume slider and
// the key (redefinition) button. Each takes its layout, tests the latched
// pointer, acts, draws, and returns, in that order. Positions are virtual
// units; the option button adds the panel offset itself, the others are
// given panel-relative positions already moved by it.
#pragma once
#include <array>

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

// The button of KeyBindings[entry]: 48 x 48, lit while the pointer is over
// it (panel fully open) or its input is held. While the panel is fully open
// and the pointer is over it, the first active input (a code above 8) is
// taken, Backspace clears it, and codes 1-7 are ignored.
void KeyButton(int entry, int x, int y);

// The icon cell shown for a code: the key cap for keys and unassigned, else
// the joystick's axis, hat or button.
int KeyButtonCell(int code);

}  // namespace ui
