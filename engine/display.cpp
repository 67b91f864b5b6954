// Display set-up: modes, driver, crash marker, virtual resolution, reload.
#include "engine/display.h"

#include "engine/assets.h"
#include "engine/frame.h"
#include "engine/log.h"
#include "engine/settings.h"
#include "media/files.h"
#include "media/graphics.h"

namespace engine {

DisplayState Display;

namespace {
const char* const kCrashMarker = "crash.dat";
const char* const kRuler = "-=-=-=-=-=-=-=-=-=-=-=-=-=-";

// 4:3, 16:9 and 16:10 modes only, each size once.
void BuildModeList() {
  Display.ModeCount = 0;
  const int n = media::CountDisplayModes();
  for (int i = 0; i < n; ++i) {
    const media::DisplayMode m = media::GetDisplayMode(i);
    const int w = m.width, h = m.height;
    if (h != w * 10 / 16 && h != w * 9 / 16 && h != w * 3 / 4) continue;
    bool seen = false;
    for (int k = 1; k <= Display.ModeCount && !seen; ++k)
      seen = Display.ModeWidths[k] == w && Display.ModeHeights[k] == h;
    if (seen || Display.ModeCount + 1 >= static_cast<int>(Display.ModeWidths.size())) continue;
    ++Display.ModeCount;
    Display.ModeWidths[Display.ModeCount] = w;
    Display.ModeHeights[Display.ModeCount] = h;
    if (w == Settings[Width] && h == Settings[Height]) {
      Settings[ModeIndex] = Display.ModeCount;
      Display.DisplayWidth = w;
      Display.DisplayHeight = h;
    }
  }
}
}  // namespace

void ApplyGraphicsSettings() {
  BuildModeList();
  Settings[Width] = Display.DisplayWidth;
  Settings[Height] = Display.DisplayHeight;
  LogLine("");
  LogLine(kRuler);
  LogLine("Applying Graphical Settings");
  if (Display.DisplayOpen == 1) {
    media::CloseGraphics();
    LogLine("\tChanged Graphics Mode ingame.");
  }
  // A marker left by an opening that never finished: OpenGL crashed, so the
  // alternative driver is used from now on.
  if (media::PathType(kCrashMarker) != 0 && Settings[GfxEngine] == 0) Settings[GfxEngine] = 1;
  switch (Settings[GfxEngine]) {
    case 0: media::SetGraphicsDriver(0); LogLine("\tUsing OpenGL Driver"); break;
    case 1: media::SetGraphicsDriver(1); LogLine("\tUsing DirectX 9 Driver"); break;
    case 2: media::SetGraphicsDriver(2); LogLine("\tUsing DirectX 7 Driver"); break;
    default: break;  // keeps the driver already current
  }
  int depth = 0;
  if (Settings[Fullscreen] == 1) {
    for (int d : {32, 24, 16}) {
      if (media::DisplayModeExists(Display.DisplayWidth, Display.DisplayHeight, d, 0)) {
        depth = d;
        break;
      }
    }
    if (depth == 0) PostComment("Can't set to fullscreen in this resolution.", 1);
  }
  LogLine("\tResolution : " + std::to_string(Display.DisplayWidth) + "x" +
          std::to_string(Display.DisplayHeight) + "," + std::to_string(depth));
  if (auto marker = media::OpenWriteFile(kCrashMarker)) marker->Close();
  media::OpenGraphics(Display.DisplayWidth, Display.DisplayHeight, depth, 60, 0);

  Settings[Widescreen] = 0;
  Display.VirtualWidth = 1280;
  Display.VirtualHeight = 960;
  if (Display.DisplayHeight == Display.DisplayWidth * 9 / 16) {
    Settings[Widescreen] = 1;
    Display.VirtualWidth = 1600;
    Display.VirtualHeight = 900;
    LogLine("\tWidescreen mode!");
  }
  if (Display.DisplayHeight == Display.DisplayWidth * 10 / 16) {
    Settings[Widescreen] = 1;
    Display.VirtualWidth = 1440;
    Display.VirtualHeight = 900;
    LogLine("\tWidescreen mode B (10:16)!");
  }
  media::SetVirtualResolution(static_cast<float>(Display.VirtualWidth),
                              static_cast<float>(Display.VirtualHeight));
  LoadCommonObjects();
  LoadGameGraphics();
  LogLine(kRuler);
  media::DeleteFile(kCrashMarker);
}

}  // namespace engine
