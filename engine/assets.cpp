// Loading the common objects (fonts, icons, logos, jingle, badges, sound
// effects, scores) and the game's graphics, every time the display is
// (re)opened. A file that does not load leaves an empty handle and one
// "Missing" line in the log.
#include "engine/assets.h"

#include <algorithm>
#include <set>

#include "audio/sfx.h"
#include "audio/song.h"
#include "engine/backdrop.h"
#include "engine/display.h"
#include "engine/draw.h"
#include "engine/enginetest.h"
#include "engine/log.h"
#include "engine/mainflow.h"
#include "engine/settings.h"
#include "media/platform/files.h"
#include "media/render/graphics.h"
#include "scores/scorefile.h"

namespace engine {

Assets Loaded;

namespace {
struct FontSlot {
  int face;    // 0 main, 1 Blue Highway, 2 Acknowledge TT BRK
  int base;    // pixels before scaling
  int factor;  // index into FontScale, -1 for none
};
// CommonFont slots 1-13.
const FontSlot kCommonFonts[13] = {{0, 24, 0},  {0, 16, 1},  {0, 16, 1}, {0, 20, 0}, {1, 96, 0},
                                   {1, 72, 0},  {1, 32, 0},  {0, 32, 0}, {0, 14, 0}, {2, 112, -1},
                                   {2, 96, -1}, {2, 32, -1}, {2, 20, -1}};
const int kLadderSizes[9] = {8, 12, 18, 24, 32, 40, 52, 64, 96};

// The faces shipped under these names are bigger for their pixel size than
// the ones the screens were laid out for (taller capitals, deeper
// descenders), so lines spaced for those would touch. Each such face is
// loaded at a fraction of the size the tables ask for, which keeps every
// position as laid out; the text-fits test renders every screen to hold
// these in check.
struct FaceFit {
  const char* file;
  float fit;
};
const FaceFit kFaceFits[] = {{"SVBasicManual.ttf", 0.7f}, {"Blue Highway.ttf", 0.88f}};

float FitOf(const media::Str& file) {
  for (const FaceFit& f : kFaceFits)
    if (file == f.file) return f.fit;
  return 1.0f;
}
constexpr int kSmoothStyle = 4;

// One loading pass; wiped when a pass starts and by ResetAssets.
struct LoadingPass {
  // Files already reported missing (a missing face would otherwise be
  // reported once per size).
  std::set<media::Str> reported;
};
LoadingPass g_pass;

void ReportMissing(const media::Str& file) {
  if (g_pass.reported.insert(file).second) LogLine("\tMissing : " + file);
}

media::ImagePtr Image(const media::Str& file, int flags) {
  auto image = media::TImage::Load(file, flags);
  if (!image) ReportMissing(file);
  return image;
}

media::ImagePtr Anim(const media::Str& file, int cw, int ch, int count, int flags) {
  auto image = media::TImage::LoadAnim(file, cw, ch, 0, count, flags);
  if (!image) ReportMissing(file);
  return image;
}

void SetFontScale() {
  auto& s = Loaded.FontScale;
  const int w = Display.DisplayWidth;
  if (w >= 900) s = {1.0f, 1.0f, 1.0f};
  else if (w >= 600) s = {1.2f, 1.4f, 1.8f};
  else s = {1.5f, 2.0f, 2.5f};
}

media::FontPtr LoadFace(const media::Str& file, int base, int factor) {
  // Sizes are truncated, never rounded: 16 x 1.4 gives 22.
  const float scale = factor >= 0 ? Loaded.FontScale[static_cast<size_t>(factor)] : 1.0f;
  auto font = media::TImageFont::Load(file, media::Trunc(base * scale * FitOf(file)), kSmoothStyle);
  if (!font) ReportMissing(file);
  return font;
}

// "Common/" is entered from the game folder through "Files/". When it is
// missing the loads below simply find nothing (and say so).
void EnterCommonFolder() {
  media::ChangeDir("../");
  if (media::PathType("Common") == 2) media::ChangeDir("Common/");
  else LogLine("\tMissing folder : Common/");
}

// The loading screen and the jingle, at the first opening only.
void ShowLoadingScreen() {
  BeginDrawFrame(1);
  DrawBackdrop();
  if (Loaded.Jingle) {
    if (media::ChannelPtr channel = Loaded.Jingle->Cue()) {
      // Percent times percent: computed in floating point so that 50 x 50
      // gives a quarter, not 0.
      channel->SetVolume(static_cast<float>(Settings[Sound]) * Settings[Master] / 100.0f / 100.0f);
      channel->SetPaused(0);
      audio::SetJingleChannel(channel);
    }
  }
  media::FlipDisplay(-1);
  Display.DisplayOpen = 1;
}

void LoadSoundEffects() {
  LogLine("");
  LogLine("Loading Sound effects");
  audio::ClearSfx();
  for (int n = 1; n <= 200; ++n) {
    const media::Str name = media::Right("000" + std::to_string(n), 3) + ".wav";
    if (media::PathType(name) == 0) continue;  // absent numbers are skipped silently
    LogLine("\tSFX(" + std::to_string(n) + ")");
    audio::LoadSfx(n, name);
  }
  LogLine("Sounds loaded");
  LogLine("");
}
}  // namespace

void ResetAssets() {
  Loaded = Assets{};
  g_pass = LoadingPass{};
}

void UseFont(int family, int size) {
  if (family < 1 || family > 3) family = 1;
  if (size < 0 || size > 8) size = 0;
  media::SetImageFont(Loaded.FontLadder[static_cast<size_t>((family - 1) * 10 + size)]);
}

void UseCommonFont(int slot) {
  if (slot < 0 || slot >= static_cast<int>(Loaded.CommonFont.size())) return;
  media::SetImageFont(Loaded.CommonFont[static_cast<size_t>(slot)]);
}

void LoadFonts() {
  SetFontScale();
  const media::Str main = Display.DisplayWidth <= 800 ? "SVBasicManual.ttf" : "November.ttf";
  const media::Str faces[3] = {main, "Blue Highway.ttf", "Acknowledge TT BRK.ttf"};
  for (int slot = 1; slot <= 13; ++slot) {
    const FontSlot& f = kCommonFonts[slot - 1];
    Loaded.CommonFont[static_cast<size_t>(slot)] = LoadFace(faces[f.face], f.base, f.factor);
  }
  for (int family = 1; family <= 3; ++family)
    for (int size = 0; size <= 8; ++size)
      Loaded.FontLadder[static_cast<size_t>((family - 1) * 10 + size)] =
          LoadFace(faces[family - 1], kLadderSizes[size], 0);
}

void LoadCommonObjects() {
  g_pass = LoadingPass{};
  // Restored at the end: stepping "../" from a folder that was not the game
  // folder must not walk the program out of its data tree.
  const media::Str gameFolder = media::CurrentDir();
  media::SetAutoMidHandle(true);
  for (const char* line : {"", "Loading : Common Objects", "", "Switching to Default Folder", ""})
    LogLine(line);
  EnterCommonFolder();

  LogLine("\tDefault Fonts");
  LoadFonts();
  LogLine("\tDefault Icons");
  Loaded.Icons = Anim("icons.png", 16, 16, 64, 3);
  Loaded.IconsUnfiltered = Anim("icons.png", 16, 16, 64, 1);
  LogLine("\tLogos");
  Loaded.EngineLogo = Image("logo.png", 3);
  Loaded.SiteLogo = Image("Pellmoor.png", 3);
  LogLine("\tBadgeGet");
  Loaded.Jingle = media::LoadSound("open.ogg", 0);
  if (!Loaded.Jingle) ReportMissing("open.ogg");

  if (Display.DisplayOpen == 0) ShowLoadingScreen();

  LogLine("");
  LogLine("Switching to Game Folder");
  media::ChangeDir(gameFolder);
  Loaded.Badges = Anim("badges.png", 64, 64, 16, 3);
  LoadSoundEffects();
  const scores::ScoreFileReport scores = scores::LoadScores();
  for (size_t start = 0; start < scores.note.size();) {
    const size_t end = std::min(scores.note.find('\n', start), scores.note.size());
    LogLine(scores.note.substr(start, end - start));
    start = end + 1;
  }
}

void LoadGameImages() {
  Loaded.GameLogo = Image("logo.png", 3);
  Loaded.Balls = Anim("balls.png", 64, 64, 100, -1);
  Loaded.Spikes = Anim("spikes.png", 64, 64, 100, -1);
  Loaded.Floor = Anim("floor.png", 640, 16, 40, -1);
  Loaded.Background = Anim("bg.png", 640, 16, 40, -1);
  Loaded.Star = Image("star.png", -1);
  Loaded.Bullet = Image("bullet.png", -1);
  Loaded.BabyStar = Image("babystar.png", -1);
}

void LoadGameGraphics() {
  EngineTest(60, 2);
  audio::LoadMusicSamples();
  LoadGameImages();
}

}  // namespace engine
