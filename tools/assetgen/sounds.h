// Synthesised sound assets: effects, music samples, song files, the jingle.
#pragma once
#include <string>

namespace assetgen {

// Writes every sound file under root ("Files/"): Common/open.ogg and the
// game folder's numbered effects and music/.
void GenerateSounds(const std::string& root);

}  // namespace assetgen
