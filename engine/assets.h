// The loaded assets: fonts, icon sheets, logos, the badge jingle and sheet,
// and the game's images. All are reloaded whenever the display is
// (re)opened; an empty handle means the file was missing.
#pragma once
#include <array>

#include "media/sound/audio.h"
#include "media/render/font.h"
#include "media/render/image.h"

namespace engine {

struct Assets {
  std::array<media::FontPtr, 20> CommonFont;   // slots 1-13
  std::array<media::FontPtr, 100> FontLadder;  // (family-1)*10 + size, families 1-3, sizes 0-8
  std::array<float, 3> FontScale{1, 1, 1};     // s1, s2, s3 by display width
  media::ImagePtr Icons;            // icons.png, 64 cells of 16x16, filtered
  media::ImagePtr IconsUnfiltered;  // the same sheet, nearest sampling
  media::ImagePtr EngineLogo;       // Common/logo.png
  media::ImagePtr SiteLogo;         // Common/Pellmoor.png
  media::SoundPtr Jingle;           // Common/open.ogg, played at the first opening
  media::ImagePtr Badges;           // badges.png, 16 cells of 64x64
  media::ImagePtr GameLogo;         // game folder logo.png
  media::ImagePtr Balls;            // 100 cells of 64x64: 10 stages x 10 frames
  media::ImagePtr Spikes;           // 100 cells of 64x64: 10 stages x 10 heights
  media::ImagePtr Floor;            // 40 cells of 640x16: 10 stages x 4 rows
  media::ImagePtr Background;       // bg.png, 40 cells of 640x16
  media::ImagePtr Star, Bullet, BabyStar;
};

extern Assets Loaded;
// Forgets every loaded asset (tests; the next load fills them again).
void ResetAssets();

// Makes FontLadder[(family-1)*10 + size] the current font; a family outside
// 1-3 counts as 1, a size outside 0-8 as 0.
void UseFont(int family, int size);
// Makes CommonFont[slot] the current font.
void UseCommonFont(int slot);

// Loaders run by ApplyGraphicsSettings, with the game folder current; both
// leave the game folder current.
void LoadCommonObjects();
void LoadGameGraphics();

// Steps of the loaders, public for the start-up benchmark.
// FontScale by DisplayWidth, then the 40 faces (CommonFont 1-13, FontLadder
// families 1-3 x sizes 0-8) from the current folder ("Common/").
void LoadFonts();
// The game's images from the current folder (the game folder).
void LoadGameImages();

}  // namespace engine
