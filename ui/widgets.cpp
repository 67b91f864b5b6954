// The settings panel's widgets. Each runs in the same order: layout, hit
// test against the latched pointer, behaviour, drawing, result.
#include "ui/widgets.h"

#include "engine/assets.h"
#include "engine/controls.h"
#include "engine/draw.h"
#include "engine/frame.h"
#include "assets/icon_cells.h"
#include "engine/settings.h"
#include "media/render/graphics.h"
#include "media/platform/input.h"
#include "media/platform/keys.h"
#include "ui/settings_screen.h"

namespace ui {

namespace {

namespace icon = assets::icon;

// Caps the labels an option button reads and the audio drivers it offers.
constexpr int kMaxLabels = 6;
constexpr int kKeyButtonSize = 48;  // virtual units: a 16-pixel cell at scale 3

// The labels as shown: "AUDIO" stands for the audio driver list.
OptionLabels ShownLabels(const OptionLabels& labels) {
  // Labels other than "AUDIO" pass through unchanged; "AUDIO" becomes one two-line label "Audio
  // Driver|name" per driver, in list order, and drivers past the sixth are not offered.
  if (labels[0] != "AUDIO") return labels;
  OptionLabels out;
  const int n = static_cast<int>(engine::AudioDriverList.size());
  for (int k = 0; k < kMaxLabels && k < n; ++k) out[static_cast<size_t>(k)] = "Audio Driver|" + engine::AudioDriverList[static_cast<size_t>(k)];
  return out;
}

}  // namespace

int OptionButton(int slot, int x, int y, int cell, const OptionLabels& given) {
  const OptionLabels labels = ShownLabels(given);
  const int Y = y + PanelOffset;
  // The click cycles value through 0 to count-1: with three labels a click on value 2 gives 0.
  int count = 1;  // the first label always counts
  for (int k = 1; k < kMaxLabels; ++k) count += labels[static_cast<size_t>(k)].empty() ? 0 : 1;
  const int value = engine::Settings[static_cast<size_t>(slot)];
  // A value outside 0-5, or one whose label is empty, shows label 0 but still picks the icon cell
  // below.
  const bool labelled = value >= 0 && value < kMaxLabels && !labels[static_cast<size_t>(value)].empty();
  const media::Str& shown = labelled ? labels[static_cast<size_t>(value)] : labels[0];

  media::SetScale(1, 1);
  engine::UseCommonFont(2);
  // A '|' splits the label into two lines at Y+8 and Y+24; without one it is a single line at
  // Y+16. Only the first line's width sizes the hit boxes.
  const size_t bar = shown.find('|');
  const media::Str first = bar == media::Str::npos ? shown : shown.substr(0, bar);
  if (bar != media::Str::npos) {
    engine::DrawTextAligned(x + 38, Y + 8, first, 0, 1);
    engine::DrawTextAligned(x + 38, Y + 24, shown.substr(bar + 1), 0, 1);
  } else {
    engine::DrawTextAligned(x + 38, Y + 16, shown, 0, 1);
  }
  const int w = media::TextWidth(first);

  media::SetScale(2, 2);
  // Icon cells sit in a row, one per value: Fullscreen at 1 shows the cell after kWindowed.
  const int frame = cell + value;
  if (!engine::MouseInRect(x, Y, w, 32)) engine::DrawSprite(engine::Loaded.IconsUnfiltered, x, Y, frame, engine::kImages);
  // Anything but 0 from here means the pointer is over the icon or its first text line, which is
  // how the resolution area knows it is hovered.
  if (!engine::MouseInRect(x, Y, w + 38, 32)) return 0;
  engine::DrawSpriteGlow(engine::Loaded.IconsUnfiltered, x, Y, frame, engine::Loaded.Icons, 1.1f, 0.8f);
  // The click is left latched: the resolution area reads it too.
  if (engine::Frame.MouseClick1 != 0) engine::Settings[static_cast<size_t>(slot)] = (value + 1) % count;
  return 1;
}

// The knob is drawn at x+value-9, so value is a pixel offset along the bar; pressing inside the
// box takes value from the pointer, e.g. a pointer at x+48 gives 50. Callers clamp the edges.
int VolumeSlider(int value, int x, int y, const media::Str& label) {
  const auto& sheet = engine::Loaded.IconsUnfiltered;
  engine::SetDrawColour(80, 255, 80);
  media::SetScale(3.1f, 1.5f);
  engine::DrawSprite(sheet, x - 2, y, icon::kSliderLeft, engine::kImages);
  engine::DrawSprite(sheet, x + 48, y, icon::kSliderRight, engine::kImages);
  engine::SetDrawColour(255, 80, 80);
  media::SetScale(1, 1.5f);
  engine::DrawSprite(sheet, x + value - 9, y, icon::kSliderKnob, engine::kImages);
  engine::SetDrawColour(80, 180, 255);
  if (engine::MouseInRect(x - 2, y - 4, 100, 24) && media::MouseDownOrClicked(1))
    value = engine::Frame.MouseX - x + 2;
  media::SetScale(1, 1);
  engine::DrawTextAligned(x, y + 20, label + " : " + std::to_string(value), 0, 0);
  return value;
}

int KeyButtonCell(int code) {
  if (code < 300) return icon::kKeyCap;  // keys, and anything stored below the joystick codes
  // From 300 on, only the remainder by 50 picks the cell: 333 gives 33, a joystick button.
  const int d = code % 50;
  if (d <= 11) return icon::kJoystickAxis;
  if (d == 20 || d == 23 || d == 25 || d == 28) return icon::kJoystickHat;  // hat directions
  if (d >= 30 && d <= 48) return icon::kJoystickButton;
  return icon::kKeyCap;
}

// The index of the button under the pointer whose centre is nearest, or -1 for none. Neighbouring
// 48-unit buttons overlap (Action3 at 155,30 and Action4 at 190,0), so the first hit alone would
// be wrong; on a tie the earlier index wins.
int NearestKeyButton(const std::vector<std::array<int, 2>>& corners) {
  int best = -1;
  long long bestDistance = 0;
  for (size_t i = 0; i < corners.size(); ++i) {
    const int x = corners[i][0], y = corners[i][1];
    if (!engine::MouseInRect(x, y, kKeyButtonSize, kKeyButtonSize)) continue;
    const long long dx = engine::Frame.MouseX - (x + kKeyButtonSize / 2);
    const long long dy = engine::Frame.MouseY - (y + kKeyButtonSize / 2);
    const long long distance = dx * dx + dy * dy;
    if (best < 0 || distance < bestDistance) best = static_cast<int>(i), bestDistance = distance;
  }
  return best;
}

void KeyButton(int entry, int x, int y, bool pointed) {
  int& code = engine::KeyBindings[static_cast<size_t>(entry)];
  // Rebinding needs the panel fully down and this button pointed at. A scanned code above
  // Backspace becomes the binding, Backspace clears it to 0, and lower codes change nothing.
  const bool open = PanelOffset >= 0;
  if (open && pointed) {
    const int c = engine::ScanInput();
    if (c > media::key::Backspace) code = c;
    else if (c == media::key::Backspace) code = 0;
  }
  // The glow shows either the button being rebound or its bound input held now.
  const bool lit = (open && pointed) || engine::CodeDown(code) != 0;

  const int cell = KeyButtonCell(code);
  media::SetScale(3, 3);
  engine::DrawSpriteGlow(engine::Loaded.IconsUnfiltered, x, y, cell, engine::Loaded.Icons, 1.1f, lit ? 1.0f : 0.0f);
  media::SetScale(1, 1);
  const bool atCorner = cell == icon::kJoystickAxis || cell == icon::kJoystickHat;  // names at the top left
  const int tx = atCorner ? x : x + kKeyButtonSize / 2, ty = atCorner ? y : y + kKeyButtonSize / 2;
  engine::DrawTextAligned(tx, ty, engine::BoundKeyName(code), 1, 1);
}

}  // namespace ui
