// Display set-up: the usable-mode list, the resolution actually used, the
// driver with its crash marker, the full-screen depth, the virtual resolution
// by aspect, and the reload of every asset.
#include "engine/display.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/assets.h"
#include "engine/frame.h"
#include "engine/log.h"
#include "engine/settings.h"
#include "media/platform/files.h"
#include "media/render/graphics.h"
#include "media/platform/paths.h"

namespace engine {

DisplayState Display;

namespace {
const char* const kCrashMarker = "crash.dat";
// The opening in progress; wiped by ResetDisplay.
struct Opening {
  // Where its crash marker lies (absolute, so it is found whatever folder is
  // current when the program closes); empty when no opening is in progress.
  media::Str markerPath;
};
Opening g_opening;
const char* const kRuler = "-=-=-=-=-=-=-=-=-=-=-=-=-=-";  // 27 characters
// What runs in each slot (Setup.ini still names slots 1 and 2 "DX9", "DX7").
const char* const kDriverLines[3] = {"\tUsing OpenGL Driver", "\tUsing SDL Renderer Driver",
                                     "\tUsing Software Driver"};

// 4:3, 16:9 and 16:10 modes only, each size once (depth and rate ignored).
void BuildModeList() {
  Display.ModeCount = 0;
  const int n = media::CountDisplayModes();
  for (int i = 0; i < n; ++i) {
    const media::DisplayMode m = media::GetDisplayMode(i);
    const int w = m.width, h = m.height;
    if (w <= 0 || h <= 0) continue;
    if (h != w * 10 / 16 && h != w * 9 / 16 && h != w * 3 / 4) continue;
    bool seen = false;
    for (int k = 1; k <= Display.ModeCount && !seen; ++k)
      seen = Display.ModeWidths[k] == w && Display.ModeHeights[k] == h;
    if (seen) continue;
    if (Display.ModeCount + 1 >= static_cast<int>(Display.ModeWidths.size())) break;  // table full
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

// The first of 32, 24, 16 bits the adapter offers at the size; 0 (a window)
// when none, with an on-screen notice.
int FullscreenDepth() {
  for (int d : {32, 24, 16})
    if (media::DisplayModeExists(Display.DisplayWidth, Display.DisplayHeight, d, 0)) return d;
  PostComment("Can't set to fullscreen in this resolution.", 1);
  return 0;
}

// Opens the display with the current driver. When that fails (no GL context,
// no renderer, a mode the system refuses) the program would otherwise run
// without a window; the other drivers and a window are tried instead, and the
// setting follows the driver that opened.
void OpenDisplay(int depth) {
  const int w = Display.DisplayWidth, h = Display.DisplayHeight;
  if (media::OpenGraphics(w, h, depth, 60, 0)) return;
  const int first = media::GraphicsDriverSlot();
  std::vector<std::pair<int, int>> tried = {{first, depth}};  // (driver slot, depth)
  // The software driver picked over a software OpenGL: OpenGL is next.
  const bool softwarePicked = Display.DriverPicked && first == 2;
  LogLine(softwarePicked ? "\tThe software driver did not open; trying the OpenGL driver"
                         : "\tThe display did not open; trying the other drivers");
  const std::vector<int> order = softwarePicked ? std::vector{0, 2, 1} : std::vector{first, 1, 2, 0};
  for (int slot : order) {
    for (int d : {depth, 0}) {
      if (std::find(tried.begin(), tried.end(), std::make_pair(slot, d)) != tried.end()) continue;
      tried.emplace_back(slot, d);
      media::SetGraphicsDriver(slot);
      if (!media::OpenGraphics(w, h, d, 60, 0)) continue;
      Settings[GfxEngine] = slot;
      LogLine(kDriverLines[slot]);
      LogLine("\tResolution : " + std::to_string(w) + "x" + std::to_string(h) + "," +
              std::to_string(d));
      return;
    }
  }
  LogLine("\tNo display could be opened");
}

// No driver named: where the OpenGL is itself a software rasterizer, our
// software driver draws this game several times faster, so it is used.
// Elsewhere (a GPU, or a renderer that cannot be read) OpenGL stays.
void PickDriver() {
  if (Settings[GfxEngine] != 0) return;
  const media::Str renderer = media::OpenGLRenderer();
  if (!media::IsSoftwareRenderer(renderer)) return;
  Settings[GfxEngine] = 2;
  LogLine("\tOpenGL draws in software here (" + renderer + "): using the software driver");
}

void SetVirtualResolutionByAspect() {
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
}
}  // namespace

void ResetDisplay() {
  Display = DisplayState{};
  g_opening = Opening{};
}

namespace {
// The crash marker lives in the game folder, or beside the player's Setup.ini
// when the game's own folder is read-only.
media::Str CrashMarkerPath() {
  const media::UserFolders& folders = media::CurrentUserFolders();
  return folders.inPlace ? media::Str(kCrashMarker) : folders.config + kCrashMarker;
}
}  // namespace

void ApplyGraphicsSettings() {
  const media::Str marker = CrashMarkerPath();
  BuildModeList();
  // A resolution that is not usable is replaced by the one in use.
  Settings[Width] = Display.DisplayWidth;
  Settings[Height] = Display.DisplayHeight;
  LogLine("");
  LogLine(kRuler);
  LogLine("Applying Graphical Settings");
  if (Display.DisplayOpen == 1) {
    media::CloseGraphics();
    LogLine("\tChanged Graphics Mode ingame.");
  }
  // A marker left by an opening that never finished: OpenGL is suspected, so
  // the alternative driver is used (and saved with the next SaveSetup).
  if (media::PathType(marker) != 0 && Settings[GfxEngine] == 0) {
    Settings[GfxEngine] = 1;
    DriverNamed = true;
  }
  Display.DriverPicked = !DriverNamed;
  if (Display.DriverPicked) PickDriver();
  const int engine = Settings[GfxEngine];
  if (engine >= 0 && engine <= 2) {
    media::SetGraphicsDriver(engine);
    LogLine(kDriverLines[engine]);
  }  // any other value keeps the driver already current

  const int depth = Settings[Fullscreen] == 1 ? FullscreenDepth() : 0;
  LogLine("\tResolution : " + std::to_string(Display.DisplayWidth) + "x" +
          std::to_string(Display.DisplayHeight) + "," + std::to_string(depth));

  // The marker lives from here until everything is loaded.
  if (auto file = media::OpenWriteFile(marker)) {
    file->Close();
    // Absolute, so an orderly close finds it whichever folder is current.
    g_opening.markerPath =
        marker.size() && marker[0] == '/' ? marker : media::CurrentDir() + "/" + marker;
  }
  OpenDisplay(depth);
  SetVirtualResolutionByAspect();
  LoadCommonObjects();
  LoadGameGraphics();
  LogLine(kRuler);
  media::DeleteFile(marker);
  g_opening.markerPath.clear();
}

void ChooseDriver(int slot) {
  Settings[GfxEngine] = slot;
  DriverNamed = true;
  Display.DriverPicked = false;
}

void RemoveCrashMarker() {
  if (g_opening.markerPath.empty()) return;
  media::DeleteFile(g_opening.markerPath);
  g_opening.markerPath.clear();
}

}  // namespace engine
