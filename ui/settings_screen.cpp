// The settings panel: slides down over whatever screen is showing when Tab
// is pressed (the frame service runs it once per frame). Graphics settings
// with "Apply" on the left, the four players' control buttons in the
// middle, the audio settings and the joypads on the right.
#include "ui/settings_screen.h"

#include "engine/assets.h"
#include "engine/controls.h"
#include "engine/display.h"
#include "engine/draw.h"
#include "engine/frame.h"
#include "assets/icon_cells.h"
#include "engine/settings.h"
#include "engine/setup.h"
#include "media/render/graphics.h"
#include "media/platform/input.h"
#include "media/platform/keys.h"
#include "ui/screens.h"
#include "ui/widgets.h"

namespace ui {

namespace {

// The panel's slide; wiped by ResetSettingsScreen.
struct Panel {
  int offset = kPanelHidden;
  bool drawnLastFrame = false;  // the panel was out in the previous frame
};
Panel g_panel;

}  // namespace

int& PanelOffset = g_panel.offset;

bool PanelSlidAway() { return PanelOffset < -250; }

const char* const RendererLabels[3] = {"OpenGL|Optimum", "SDL Renderer|Alternative", "Software|Backup"};

void ResetSettingsScreen() { g_panel = Panel{}; }

namespace {

namespace icon = assets::icon;
using engine::Settings;

int VW() { return engine::Display.VirtualWidth; }

// Hits of the arrow keys since the previous frame. They are taken every
// frame the panel is drawn, and those of its first frame out are dropped,
// so presses made in play or elsewhere do not pile up and change the
// resolution the moment the pointer comes over the resolution area.
struct ArrowHits {
  int next = 0;      // right or up
  int previous = 0;  // left or down
};
ArrowHits TakeArrowHits() {
  ArrowHits h;
  h.next = media::KeyHitCount(media::key::Right) + media::KeyHitCount(media::key::Up);
  h.previous = media::KeyHitCount(media::key::Left) + media::KeyHitCount(media::key::Down);
  return h;
}

void DrawBacking() {
  engine::UseCommonFont(2);
  engine::ResetDrawState();
  const float vw = static_cast<float>(VW()), o = static_cast<float>(PanelOffset);
  engine::SetBlendKind(2);
  engine::SetDrawColour(40, 40, 40, 0.8f);
  media::DrawRect(0, 0, vw, o + 300);
  engine::SetBlendKind(1);
  engine::SetDrawColour(80, 80, 80, 0.4f);
  media::DrawRect(0, 0, vw, o + 298);
  engine::SetDrawColour(180, 255, 180, 1);
  media::DrawRect(0, o + 298, vw, 2);
  media::RaiseTextLayer();
  engine::Frame.DrawnCount[1] = 0;
  engine::Frame.DrawnCount[2] = 0;
}

// Steps ModeIndex through the usable modes, wrapping at both ends, and
// takes that mode's size.
void StepMode(int step) {
  const int count = engine::Display.ModeCount;
  if (count <= 0) return;  // no usable mode known: nothing to step through
  int index = Settings[engine::ModeIndex] + step;
  if (index > count) index = 1;
  if (index < 1) index = count;
  Settings[engine::ModeIndex] = index;
  Settings[engine::Width] = engine::Display.ModeWidths[static_cast<size_t>(index)];
  Settings[engine::Height] = engine::Display.ModeHeights[static_cast<size_t>(index)];
}

void GraphicsColumn(const ArrowHits& arrows) {
  const int o = PanelOffset;
  engine::SetDrawColour(80, 255, 80);
  engine::DrawTextAligned(20, o + 4, "Graphics", 0, 0);
  OptionButton(engine::Fullscreen, 20, 30, icon::kWindowed, {"Windowed", "Fullscreen"});

  // The resolution area: the button and the text below it.
  const bool hovered = OptionButton(engine::Widescreen, 20, 70, icon::kScreen4x3, {"Resolution"}) == 1 ||
                       engine::MouseInRect(20, o + 70, 200, 70) == 1;
  if (hovered) {
    if (arrows.next > 0 || engine::Frame.MouseClick1 != 0) StepMode(+1);
    if (arrows.previous > 0 || engine::Frame.MouseClick2 != 0) StepMode(-1);
  }
  media::SetScale(1, 1);
  const int height = Settings[engine::Height];
  engine::DrawTextAligned(20, o + 108, std::to_string(Settings[engine::Width]) + "x" + std::to_string(height), 0, 0);
  if (height < 900) {
    engine::SetDrawColour(255, 180, 80);
    engine::DrawTextAligned(80, o + 128, "Small (Bit blurry)", 0, 0);
  } else if (height > 960) {
    engine::SetDrawColour(180, 255, 80);
    engine::DrawTextAligned(80, o + 128, "Bigger! (High-Definition!)", 0, 0);
  } else {
    engine::SetDrawColour(255, 255, 80);
    engine::DrawTextAligned(80, o + 128, "Native (Crisp, Clear)", 0, 0);
  }

  engine::SetDrawColour(80, 255, 80);
  OptionButton(engine::ESS, 20, 146, icon::kFilmAllFrames, {"Draw all Frames|Decent System", "Frameskip|Slow System"});
  // The button shows the driver in use, picked or named; a click names one.
  const int driver = Settings[engine::GfxEngine];
  OptionButton(engine::GfxEngine, 20, 184, icon::kFilmAllFrames, {RendererLabels[0], RendererLabels[1], RendererLabels[2]});
  if (Settings[engine::GfxEngine] != driver) engine::ChooseDriver(Settings[engine::GfxEngine]);

  // Apply: saves, closes the panel and reopens the display with the choice.
  media::SetScale(1, 1);
  engine::SetDrawColour(0, 120, 0, 0.5f);
  const int w = media::TextWidth("Apply") + 4, h = media::TextHeight() + 4;
  if (engine::MouseInRect(18, o + 258, w, h)) {
    media::DrawRect(18, static_cast<float>(o + 258), static_cast<float>(w), static_cast<float>(h));
    if (engine::Frame.MouseClick1 != 0) {
      engine::Frame.MouseClick1 = 0;
      engine::Frame.SettingsOpen = 0;
      engine::SaveSetup();
      engine::ApplyGraphicsSettings();
    }
  }
  engine::SetDrawColour(80, 255, 80);
  engine::DrawTextAligned(20, o + 260, "Apply", 0, 0);
}

struct ButtonPlace {
  int control, dx, dy;
  int r, g, b;
};
// A cross of directions and a diamond of the four action buttons.
constexpr ButtonPlace kButtons[] = {
    {engine::kControlUp, 50, 0, 80, 255, 80},         {engine::kControlLeft, 0, 50, 80, 255, 80},
    {engine::kControlRight, 100, 50, 80, 255, 80},    {engine::kControlDown, 50, 50, 80, 255, 80},
    {engine::kControlAction4, 190, 0, 255, 255, 80},  {engine::kControlAction3, 155, 30, 80, 80, 255},
    {engine::kControlAction2, 225, 30, 255, 80, 80},  {engine::kControlAction1, 190, 60, 80, 255, 80},
};

void ControlsColumn() {
  if (engine::Controls.ControlMode == 1) return;  // mouse mode: no key blocks
  const int o = PanelOffset;
  const int origins[engine::kMaxPlayers][2] = {{250, o + 10}, {250, o + 160}, {650, o + 10}, {650, o + 160}};
  std::vector<std::array<int, 2>> corners;
  for (int p = 1; p <= engine::kMaxPlayers; ++p)
    for (const ButtonPlace& b : kButtons) corners.push_back({origins[p - 1][0] + b.dx, origins[p - 1][1] + b.dy});
  const int pointed = NearestKeyButton(corners);
  int i = 0;
  for (int p = 1; p <= engine::kMaxPlayers; ++p) {
    for (const ButtonPlace& b : kButtons) {
      engine::SetDrawColour(static_cast<float>(b.r), static_cast<float>(b.g), static_cast<float>(b.b));
      KeyButton((p - 1) * 20 + b.control, corners[static_cast<size_t>(i)][0], corners[static_cast<size_t>(i)][1],
                i == pointed);
      ++i;
    }
  }
}

// Below 6 is silence, above 94 full.
int Snap(int volume) { return volume < 6 ? 0 : volume > 94 ? 100 : volume; }

void AudioColumn() {
  const int o = PanelOffset, x0 = VW() - 280;
  OptionButton(engine::AudioDriver, x0, 20, icon::kAudioMixer, {"AUDIO"});
  media::SetScale(1, 1);
  engine::SetDrawColour(255, 180, 180);
  engine::DrawTextAligned(x0, o + 50, "Changes require a Restart", 0, 0);

  const int before[3] = {Settings[engine::Master], Settings[engine::Sound], Settings[engine::Music]};
  Settings[engine::Master] = Snap(VolumeSlider(Settings[engine::Master], x0, o + 70, "Master Volume"));
  Settings[engine::Sound] = Snap(VolumeSlider(Settings[engine::Sound], x0, o + 120, "Sounds"));
  Settings[engine::Music] = Snap(VolumeSlider(Settings[engine::Music], x0, o + 170, "Music"));
  // Heard at once.
  if (before[0] != Settings[engine::Master] || before[1] != Settings[engine::Sound] ||
      before[2] != Settings[engine::Music])
    engine::PushAudioLevels();

  int y = o + 230;
  for (int n = 1; n <= engine::Controls.JoysticksInUse; ++n, y += 15) {
    engine::JoystickCalibration& joy = engine::Controls.Joy[static_cast<size_t>(n)];
    if (media::JoyButtonDown(0, n - 1)) engine::SetDrawColour(255, 255, 80, 1);
    else engine::SetDrawColour(80, 255, 80, 1);
    if (joy.enabled == 0) media::SetAlpha(0.2f);
    if (engine::MouseInRect(x0, y, media::TextWidth(joy.name), 14) && engine::Frame.MouseClick1 != 0) {
      engine::Frame.MouseClick1 = 0;
      engine::SwitchJoypad(n, joy.enabled == 0 ? 1 : 0);
    }
    engine::DrawTextAligned(x0, y, joy.name, 0, 0);
  }
}

}  // namespace

void SettingsScreen() {
  // Clicks since the frame's own latch join the ones it took: a click that
  // arrived while the panel was being drawn was latched there, and
  // replacing it here would lose it.
  engine::Frame.MouseClick1 += media::MouseHitCount(1);
  engine::Frame.MouseClick2 += media::MouseHitCount(2);
  if (engine::Frame.SettingsOpen == 1 && PanelOffset < 0) PanelOffset += kPanelStep;
  if (engine::Frame.SettingsOpen == 0 && PanelOffset > kPanelHidden) PanelOffset -= kPanelStep;
  if (PanelOffset == kPanelHidden) {
    g_panel.drawnLastFrame = false;
    return;
  }
  ArrowHits arrows = TakeArrowHits();
  if (!g_panel.drawnLastFrame) arrows = ArrowHits{};
  g_panel.drawnLastFrame = true;
  DrawBacking();
  GraphicsColumn(arrows);
  ControlsColumn();
  AudioColumn();
}

}  // namespace ui
