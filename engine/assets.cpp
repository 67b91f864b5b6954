// Loading the common objects (fonts, icons, logos, jingle, badges, sound
// effects) and the game's graphics, every time the display is (re)opened.
#include "engine/assets.h"

#include "engine/display.h"
#include "engine/enginetest.h"
#include "engine/identity.h"
#include "engine/log.h"
#include "media/files.h"
#include "media/graphics.h"
#include "ui/backdrop.h"
#include "ui/draw.h"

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
constexpr int kSmoothStyle = 4;

media::Str GameFolder() {
  const media::Str n = "000" + std::to_string(WeekNumber);
  return media::Right(n, 3) + "/";
}

void SetFontScale() {
  auto& s = Loaded.FontScale;
  const int w = Display.DisplayWidth;
  if (w >= 900) s = {1.0f, 1.0f, 1.0f};
  else if (w >= 600) s = {1.2f, 1.4f, 1.8f};
  else s = {1.5f, 2.0f, 2.5f};
}

media::FontPtr LoadFace(const media::Str& file, int base, int factor) {
  const float scale = factor >= 0 ? Loaded.FontScale[static_cast<size_t>(factor)] : 1.0f;
  return media::TImageFont::Load(file, media::Trunc(base * scale), kSmoothStyle);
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
}  // namespace

void UseFont(int family, int size) {
  if (family < 1 || family > 3) family = 1;
  if (size < 0 || size > 8) size = 0;
  media::SetImageFont(Loaded.FontLadder[static_cast<size_t>((family - 1) * 10 + size)]);
}

void UseCommonFont(int slot) {
  if (slot < 0 || slot >= static_cast<int>(Loaded.CommonFont.size())) return;
  media::SetImageFont(Loaded.CommonFont[static_cast<size_t>(slot)]);
}

void LoadCommonObjects() {
  media::SetAutoMidHandle(true);
  for (const char* line : {"", "Loading : Common Objects", "", "Switching to Default Folder", ""})
    LogLine(line);
  media::ChangeDir("../");
  media::ChangeDir("Common/");

  LogLine("\tDefault Fonts");
  LoadFonts();
  LogLine("\tDefault Icons");
  Loaded.Icons = media::TImage::LoadAnim("icons.png", 16, 16, 0, 64, 3);
  Loaded.IconsUnfiltered = media::TImage::LoadAnim("icons.png", 16, 16, 0, 64, 1);
  LogLine("\tLogos");
  Loaded.EngineLogo = media::TImage::Load("logo.png", 3);
  Loaded.SiteLogo = media::TImage::Load("Pellmoor.png", 3);
  LogLine("\tBadgeGet");

  // The loading screen, first opening only.
  if (Display.DisplayOpen == 0) {
    ui::BeginDrawFrame(1);
    ui::DrawBackdrop();
    media::FlipDisplay(-1);
    Display.DisplayOpen = 1;
  }

  LogLine("");
  LogLine("Switching to Game Folder");
  media::ChangeDir("../");
  media::ChangeDir(GameFolder());
  Loaded.Badges = media::TImage::LoadAnim("badges.png", 64, 64, 0, 16, 3);

  LogLine("");
  LogLine("Loading Sound effects");
  for (int n = 1; n <= 200; ++n) {
    const media::Str name = media::Right("000" + std::to_string(n), 3) + ".wav";
    if (media::PathType(name) != 0) LogLine("\tSFX(" + std::to_string(n) + ")");
  }
  LogLine("Sounds loaded");
  LogLine("");
}

void LoadGameGraphics() {
  EngineTest(60, 2);
  Loaded.GameLogo = media::TImage::Load("logo.png", 3);
  Loaded.Balls = media::TImage::LoadAnim("balls.png", 64, 64, 0, 100, -1);
  Loaded.Spikes = media::TImage::LoadAnim("spikes.png", 64, 64, 0, 100, -1);
  Loaded.Floor = media::TImage::LoadAnim("floor.png", 640, 16, 0, 40, -1);
  Loaded.Background = media::TImage::LoadAnim("bg.png", 640, 16, 0, 40, -1);
  Loaded.Star = media::TImage::Load("star.png", -1);
  Loaded.Bullet = media::TImage::Load("bullet.png", -1);
  Loaded.BabyStar = media::TImage::Load("babystar.png", -1);
}

}  // namespace engine
