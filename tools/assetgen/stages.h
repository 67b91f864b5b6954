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
  // Background: four sky tones cycled from row to row, the far and near
  // silhouette colours and a light accent (stars, clouds, windows).
  uint32_t sky[4];
  uint32_t far_land, near_land, accent;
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
     {0x8fd4ff, 0xb4e4ff, 0x9edcff, 0xc6ecff}, 0x6fbf73, 0x3f9a4a, 0xffffff,
     0x8bc34a, 0x7cb342, 0x4e7a27, 0xc5e1a5,
     0x66bb6a, 0x2e7d32, 0xd4f58a, 0xb9f6ca,
     0x5d4037, 0xd84315, 0x8d6e63, 0x2b1a12, 0xff7043, 7, 3.0f, false},
    {"Dusk", Motif::kDusk,
     {0xffb38a, 0xff9e9e, 0xf48fb1, 0xffc48a}, 0x8e5ba8, 0x4a2a6b, 0xfff3b0,
     0xd9774f, 0xc8643f, 0x7a3223, 0xffb088,
     0xff8a50, 0xc2185b, 0xffe082, 0xffd180,
     0x6a1035, 0xff6e40, 0x8e2450, 0x2a0614, 0xff9e80, 8, 5.0f, false},
    {"Frost", Motif::kFrost,
     {0xb5e6ff, 0x9ad9ff, 0xc8eeff, 0xa6dcff}, 0xa6d8f0, 0x6fb8de, 0xffffff,
     0x9fdcf5, 0x86cdee, 0x3f8fb8, 0xffffff,
     0xe3f6ff, 0x81c7ef, 0xffffff, 0xb3e5fc,
     0x4fc3f7, 0xf1fbff, 0x0288d1, 0x0b3c5d, 0x80d8ff, 6, 0.0f, true},
    {"Ember", Motif::kEmber,
     {0xff8a50, 0xd84315, 0xff7043, 0xbf360c}, 0x5d1f10, 0x2a0d08, 0xffd54f,
     0x5d4037, 0x4e342e, 0x1f0f0a, 0xff6f00,
     0xffb300, 0xd84315, 0xfff59d, 0xff3d00,
     0x212121, 0xff9100, 0x3e2723, 0x0d0503, 0xff6d00, 9, 2.0f, true},
    {"Starlight", Motif::kNight,
     {0x3949ab, 0x283593, 0x3f51b5, 0x303f9f}, 0x1a237e, 0x0d1450, 0xfff59d,
     0x5c6bc0, 0x3f51b5, 0x1a237e, 0x80deea,
     0xcfd8dc, 0x78909c, 0xeceff1, 0x84ffff,
     0x6a1b9a, 0xe040fb, 0x311b92, 0x12052e, 0xea80fc, 8, -4.0f, true},
    {"Dunes", Motif::kDunes,
     {0xffe7b3, 0xffd79a, 0xffe0a8, 0xffcf8a}, 0xe8a95c, 0xc9823e, 0xffffff,
     0xf0c27b, 0xe2ad62, 0xa86b2d, 0xfff1c9,
     0x26c6da, 0x00838f, 0xffd54f, 0xfff176,
     0x2e7d32, 0xc0ca33, 0x558b2f, 0x16341a, 0xdce775, 10, 0.0f, false},
    {"Reef", Motif::kReef,
     {0x4dd0e1, 0x26c6da, 0x80deea, 0x00bcd4}, 0x00838f, 0x006064, 0xe0f7fa,
     0xffe0b2, 0xf5cf9a, 0xc89a5e, 0xff8a80,
     0xff8a80, 0xe53935, 0xffffff, 0xffcdd2,
     0x4a148c, 0xce93d8, 0x6a1b9a, 0x1f0637, 0xf48fb1, 12, 0.0f, false},
    {"Amethyst", Motif::kAmethyst,
     {0xb388ff, 0x9575cd, 0xc5a3ff, 0xa17fe0}, 0x5e35b1, 0x311b92, 0xf8bbd0,
     0x7e57c2, 0x6a45b0, 0x2a1260, 0xf8bbd0,
     0xf48fb1, 0xad1457, 0xfce4ec, 0xff80ab,
     0xd500f9, 0xffe0f7, 0x8e24aa, 0x2b0533, 0xff80ff, 6, 0.0f, true},
    {"Bog", Motif::kBog,
     {0xaed581, 0x9ccc65, 0xc5e1a5, 0x8bc34a}, 0x558b2f, 0x33691e, 0xf0f4c3,
     0x6d7f3a, 0x5e6f30, 0x2f3a15, 0xc6ff00,
     0xc6ff00, 0x64dd17, 0x1b5e20, 0xf4ff81,
     0x33691e, 0xeeff41, 0x827717, 0x10240a, 0xc6ff00, 7, -3.0f, true},
    {"Skyhold", Motif::kSkyhold,
     {0xbbdefb, 0xe3f2fd, 0xc5e3ff, 0xfff3d6}, 0xffffff, 0xf5deb3, 0xffd54f,
     0xfff8e1, 0xf3e5c0, 0xc9a54a, 0xffd54f,
     0xffe082, 0xff8f00, 0xfffde7, 0xffffff,
     0xffb300, 0xfffde7, 0xff8f00, 0x5a3c00, 0xffe57f, 8, 0.0f, true},
};

}  // namespace assetgen
