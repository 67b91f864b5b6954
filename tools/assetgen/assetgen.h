// The asset generator's families: each writes its files under the given
// root folder ("Files/"), into "Common/" or the game folder "269/", and
// throws std::runtime_error with a readable message when it cannot.
#pragma once
#include <string>

namespace assetgen {

inline const char* kCommonDir = "Common";
inline const char* kGameDir = "269";

// The roles our fonts play; the logos use the same faces as the game.
enum class FontRole { kMainLarge, kMainSmall, kDisplay, kArcade };
// Where the source face of a role is installed (a Debian font package).
std::string SourceFont(FontRole role);

void GenerateFonts(const std::string& root);        // fonts.cpp
void GenerateIcons(const std::string& root);        // icons.cpp
void GenerateLogos(const std::string& root);        // logos.cpp
void GenerateGameSprites(const std::string& root);  // game_sprites.cpp
void GenerateBackgrounds(const std::string& root);  // backgrounds.cpp

// The desktop icon: the first stage's ball, drawn at each of the usual
// hicolor sizes into root/NxN/apps/thornwick.png (app_icon.cpp).
void GenerateAppIcons(const std::string& root);

}  // namespace assetgen
