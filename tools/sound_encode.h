// Sound encoding for the asset generator and test fixtures; the game itself
// only decodes.
#pragma once
#include <vector>

#include "media/base/mstring.h"

namespace media {

// Interleaved samples in [-1, 1] to a 16-bit PCM WAV file.
bool WriteWav(const Str& path, const std::vector<float>& samples, int channels, int rate);
// The same to an OGG Vorbis file (libvorbisenc, VBR quality -0.1..1).
bool WriteOgg(const Str& path, const std::vector<float>& samples, int channels, int rate,
              float quality = 0.5f);

}  // namespace media
