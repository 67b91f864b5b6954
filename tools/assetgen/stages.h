// The ten stage looks of the game: one palette and one set of motifs per
// stage, shared by the ball, spike, floor and background sheets so that each
// stage reads as one place.
#pragma once
#include <cstdint>

namespace assetgen {

enum class Motif {
  kMeadow,    // rolling hills and round trees
  kDusk,      // pine ridges under a sunset
  kFrost,     // icebergs and snow
  kEmber,     // volcanic peaks and lava
  kNight,     // a city skyline under the stars
  kDunes,     // desert dunes and cacti
  kReef,      // sea waves and coral
  kAmethyst,  // crystal caverns
  kBog,       // swamp reeds and bubbles
  kSkyhold,   // golden clouds and towers
};

struct StageLook {
  const char* name;
  Motif motif;
  // Background: the sky tone at the top edge of each of the four strips
  // (strip j runs from sky[j] down to sky[(j + 1) % 4], so the strips meet
  // in the order the game stacks them; sky[2] is the glow behind the far
  // land, sky[3] the haze at its foot), the far land, the lit tops and
  // shaded undersides of clouds, and a light accent (stars, windows, embers).
  uint32_t sky[4];
  uint32_t far_land, cloud_lit, cloud_shade, accent;
  // Floor: two tile tones, the seam and the detail colour.
  uint32_t floor_a, floor_b, floor_seam, floor_detail;
  // Ball: two surface colours, the pattern colour and the rim light.
  uint32_t ball_a, ball_b, ball_pattern, ball_rim;
  // Spikes: thorn base and tip, core, outline and glow; thorn count and bend.
  uint32_t thorn_base, thorn_tip, core, outline, glow;
  int thorns;
  float bend;
  bool glows;
};

inline const StageLook kStages[10] = {
    {"Meadow", Motif::kMeadow,
     {0x68ace6, 0x7ebaee, 0xa6d4f4, 0x88c2e8}, 0x4f9a6e, 0xffffff, 0xb7cde2, 0xffffff,
     0x8bc34a, 0x7cb342, 0x4e7a27, 0xc5e1a5,
     0x66bb6a, 0x2e7d32, 0xd4f58a, 0xb9f6ca,
     0x5d4037, 0xd84315, 0x8d6e63, 0x2b1a12, 0xff7043, 7, 3.0f, false},
    {"Dusk", Motif::kDusk,
     {0x8e4c8e, 0xbc5c88, 0xf49068, 0xd06e7c}, 0x3f2356, 0xffc07a, 0x7e4684, 0xfff3b0,
     0xd9774f, 0xc8643f, 0x7a3223, 0xffb088,
     0xff8a50, 0xc2185b, 0xffe082, 0xffd180,
     0x6a1035, 0xff6e40, 0x8e2450, 0x2a0614, 0xff9e80, 8, 5.0f, false},
    {"Frost", Motif::kFrost,
     {0x9ccef2, 0xb4dcf6, 0xdcf2fc, 0xbde2f6}, 0x6f9fc8, 0xffffff, 0xa6c4dc, 0xffffff,
     0x9fdcf5, 0x86cdee, 0x3f8fb8, 0xffffff,
     0xe3f6ff, 0x81c7ef, 0xffffff, 0xb3e5fc,
     0x4fc3f7, 0xf1fbff, 0x0288d1, 0x0b3c5d, 0x80d8ff, 6, 0.0f, true},
    {"Ember", Motif::kEmber,
     {0x2c1210, 0x3a1710, 0x6e2814, 0x4a1c10}, 0x1c0806, 0xff9a40, 0x3e1610, 0xffd54f,
     0x5d4037, 0x4e342e, 0x1f0f0a, 0xff6f00,
     0xffb300, 0xd84315, 0xfff59d, 0xff3d00,
     0x212121, 0xff9100, 0x3e2723, 0x0d0503, 0xff6d00, 9, 2.0f, true},
    {"Starlight", Motif::kNight,
     {0x1a2258, 0x232d6e, 0x3a3f96, 0x28317a}, 0x0a0e30, 0x7a80cc, 0x1c2260, 0xfff59d,
     0x5c6bc0, 0x3f51b5, 0x1a237e, 0x80deea,
     0xcfd8dc, 0x78909c, 0xeceff1, 0x84ffff,
     0x6a1b9a, 0xe040fb, 0x311b92, 0x12052e, 0xea80fc, 8, -4.0f, true},
    {"Dunes", Motif::kDunes,
     {0x86bae0, 0xaccee2, 0xf0d8a8, 0xcad0c6}, 0xc8803c, 0xfffaf0, 0xd6c2a6, 0xffffff,
     0xf0c27b, 0xe2ad62, 0xa86b2d, 0xfff1c9,
     0x26c6da, 0x00838f, 0xffd54f, 0xfff176,
     0x2e7d32, 0xc0ca33, 0x558b2f, 0x16341a, 0xdce775, 10, 0.0f, false},
    {"Reef", Motif::kReef,
     {0x0e5a84, 0x12709a, 0x2ea4bc, 0x1a80a2}, 0x07505c, 0xc4f6ff, 0x2a86a0, 0xe0f7fa,
     0xffe0b2, 0xf5cf9a, 0xc89a5e, 0xff8a80,
     0xff8a80, 0xe53935, 0xffffff, 0xffcdd2,
     0x4a148c, 0xce93d8, 0x6a1b9a, 0x1f0637, 0xf48fb1, 12, 0.0f, false},
    {"Amethyst", Motif::kAmethyst,
     {0x341a60, 0x46227c, 0x7242ac, 0x502a8a}, 0x200e44, 0xf0c4ff, 0x4a2a80, 0xf8bbd0,
     0x7e57c2, 0x6a45b0, 0x2a1260, 0xf8bbd0,
     0xf48fb1, 0xad1457, 0xfce4ec, 0xff80ab,
     0xd500f9, 0xffe0f7, 0x8e24aa, 0x2b0533, 0xff80ff, 6, 0.0f, true},
    {"Bog", Motif::kBog,
     {0x4a6238, 0x5a7244, 0x90a266, 0x6a7e4e}, 0x26381f, 0xd8e6b0, 0x5a6e48, 0xe6ff70,
     0x6d7f3a, 0x5e6f30, 0x2f3a15, 0xc6ff00,
     0xc6ff00, 0x64dd17, 0x1b5e20, 0xf4ff81,
     0x33691e, 0xeeff41, 0x827717, 0x10240a, 0xc6ff00, 7, -3.0f, true},
    {"Skyhold", Motif::kSkyhold,
     {0xf0c47e, 0xffd69a, 0xfff0d2, 0xffe0b0}, 0xe8cc8c, 0xffffff, 0xe6c48e, 0xffd54f,
     0xfff8e1, 0xf3e5c0, 0xc9a54a, 0xffd54f,
     0xffe082, 0xff8f00, 0xfffde7, 0xffffff,
     0xffb300, 0xfffde7, 0xff8f00, 0x5a3c00, 0xffe57f, 8, 0.0f, true},
};

}  // namespace assetgen
