// The software rasterizer ("DirectX 7" slot): draws quads, fills and lines
// into a back buffer in memory, either offscreen (headless) or presented
// through the window's SDL surface. All coverage and colour arithmetic is
// integer, so a frame is the same, pixel for pixel, on every machine; golden
// image tests rely on that.
//
// Coverage: corners are snapped to 1/256 pixel. A pixel is inside when its
// centre is inside every edge of the (convex) quad; a centre exactly on an
// edge belongs to the quad only for top and left edges, so quads sharing an
// edge cover each pixel once. Rows are walked as spans whose ends come from
// exact integer edge steppers (no division per row).
//
// Texturing: texel coordinates are 32.32 fixed point, stepped per pixel.
// Colour: s = texel * colour / 255, a = texel alpha * colour alpha / 255,
// every division by 255 rounded to nearest.
//
// Frames kept: the commands of the frame whose picture the back buffer holds
// are kept. A new frame (from its clear) is compared with them as it comes,
// and while it matches nothing is rasterized; a frame that turns out the
// same is not rasterized at all (an idle menu), one that differs is drawn
// from its clear. A command stands for its picture exactly: same corners,
// texel steps, clip, colour, mode and texels (the same TexData, which never
// changes) give the same pixels.
//
// Threads: drawing only records commands. When the frame is handed over
// (Submit), grabbed or presented, the frame is cut into horizontal bands
// that a pool of threads (one per core, the program thread included) takes
// in turn; each band runs every command in order, clipped to its rows.
// The span loops take four pixels at a time with SSE2, or eight with AVX2
// where the processor has it; every path computes the same bytes, so the
// picture does not depend on the machine, the threads or the bands.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "media/base/band_pool.h"
#include "media/platform/letterbox.h"
#include "media/render/render_driver.h"
#include "media/render/window.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define THORNWICK_SOFT_SSE2 1
#endif
// The eight-wide path: built for AVX2 whatever the build's baseline (which
// stays SSE2), used only when the processor has it.
#if defined(THORNWICK_SOFT_SSE2) && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define THORNWICK_SOFT_AVX2 1
#define SOFT_AVX2 __attribute__((target("avx2")))
// Helpers of the eight-wide loops, which must melt into them.
#define SOFT_AVX2_INLINE __attribute__((target("avx2"), always_inline))
#endif

// The samplers' per-pixel step must be inlined into the span loops.
#if defined(__GNUC__)
#define SOFT_INLINE inline __attribute__((always_inline))
#else
#define SOFT_INLINE inline
#endif

namespace media {
namespace {

constexpr int kSubBits = 8;                   // sub-pixel bits of snapped corners
constexpr int64_t kSub = 1 << kSubBits;       // sub-pixel units per pixel
constexpr int64_t kHalf = kSub / 2;           // a pixel centre, in sub-pixels
constexpr float kCoordLimit = 2097152.0f;     // corners clamp to +-2^21 pixels
constexpr int kMaxDisplaySide = 16384;        // pixels
constexpr int64_t kMaxGradient = int64_t{1} << 46;   // 32.32 texels per pixel
constexpr double kMaxTexCoord = 2305843009213693952.0;  // 2^61, 32.32 texels
constexpr uint32_t kOpaque = 0xFF000000u;

// round(x / 255) for x in 0..65025.
// maybe_unused: clang sees it only inside the blend templates and warns.
[[maybe_unused]] inline uint32_t Div255(uint32_t x) { return (x + 128 + ((x + 128) >> 8)) >> 8; }

inline int64_t FloorDiv(int64_t n, int64_t d) {  // d > 0
  int64_t q = n / d;
  if ((n % d) != 0 && n < 0) --q;
  return q;
}

// A texture's texels as the rasterizer wants them: 0xAARRGGBB words, rows
// top to bottom. Shared with the recorded commands that sample them, so a
// texture changed or let go before its commands are rasterized leaves them
// the texels they were recorded with.
struct TexData {
  int width = 0, height = 0, flags = 0;
  bool opaque = false;  // every texel's alpha is 255
  std::vector<uint32_t> texels;
  // A white texture (every texel's colour 255, 255, 255: glyphs) also keeps
  // its alpha bytes with a border row and column on every side repeating
  // the edge, so a bilinear sample's two texels of a row come in one 32-bit
  // read, clamped. Empty for other textures.
  std::vector<uint8_t> alpha;
  int alpha_pitch = 0;  // width + 2
};

class SoftTexture : public TTexture {
 public:
  std::shared_ptr<const TexData> data;
};

std::shared_ptr<const TexData> ConvertPixmap(const TPixmap& pixmap, int flags) {
  auto tex = std::make_shared<TexData>();
  const bool valid = pixmap.width > 0 && pixmap.height > 0 && pixmap.pitch >= pixmap.width * 4 &&
                     pixmap.pixels.size() >= static_cast<size_t>(pixmap.pitch) * pixmap.height;
  tex->width = valid ? pixmap.width : 0;
  tex->height = valid ? pixmap.height : 0;
  tex->flags = flags;
  tex->texels.assign(static_cast<size_t>(tex->width) * tex->height, 0);
  for (int y = 0; y < tex->height; ++y) {
    const uint8_t* s = pixmap.Row(y);
    uint32_t* d = tex->texels.data() + static_cast<size_t>(y) * tex->width;
    for (int x = 0; x < tex->width; ++x, s += 4)
      d[x] = (uint32_t{s[3]} << 24) | (uint32_t{s[0]} << 16) | (uint32_t{s[1]} << 8) | s[2];
  }
  uint32_t all = 0xFFFFFFFFu;
  for (const uint32_t t : tex->texels) all &= t;
  tex->opaque = !tex->texels.empty() && (all >> 24) == 255;
  if (!tex->texels.empty() && (all & 0xFFFFFFu) == 0xFFFFFFu) {
    const int w = tex->width, h = tex->height, pitch = w + 2;
    tex->alpha_pitch = pitch;
    tex->alpha.assign(static_cast<size_t>(pitch) * (h + 2) + 4, 0);  // + the last read's overrun
    for (int y = -1; y <= h; ++y) {
      const uint32_t* src = tex->texels.data() + static_cast<size_t>(std::clamp(y, 0, h - 1)) * w;
      uint8_t* dst = tex->alpha.data() + static_cast<size_t>(y + 1) * pitch;
      for (int x = -1; x <= w; ++x) dst[x + 1] = static_cast<uint8_t>(src[std::clamp(x, 0, w - 1)] >> 24);
    }
  }
  return tex;
}

// ---- Blending ---------------------------------------------------------------
// Modulation colour and alpha, 0..255 each.
struct Modulate {
  uint32_t r, g, b, a;
#ifdef THORNWICK_SOFT_SSE2
  __m128i lanes;  // 16-bit lanes b, g, r, a for two pixels
#endif
};

// One pixel, the reference arithmetic. src and dst are 0xAARRGGBB.
template <int Mode, bool Mod>
inline uint32_t BlendPixel(uint32_t src, uint32_t dst, const Modulate& m) {
  uint32_t sr = (src >> 16) & 255, sg = (src >> 8) & 255, sb = src & 255, sa = src >> 24;
  if (Mod) {
    sr = Div255(sr * m.r);
    sg = Div255(sg * m.g);
    sb = Div255(sb * m.b);
    sa = Div255(sa * m.a);
  }
  const uint32_t dr = (dst >> 16) & 255, dg = (dst >> 8) & 255, db = dst & 255;
  uint32_t r, g, b;
  switch (Mode) {
    case kBlendMask:
      if (sa < 128) return dst;
      r = sr, g = sg, b = sb;
      break;
    case kBlendAlpha:
      r = Div255(sr * sa + dr * (255 - sa));
      g = Div255(sg * sa + dg * (255 - sa));
      b = Div255(sb * sa + db * (255 - sa));
      break;
    case kBlendAdditive:
      r = std::min<uint32_t>(255, dr + Div255(sr * sa));
      g = std::min<uint32_t>(255, dg + Div255(sg * sa));
      b = std::min<uint32_t>(255, db + Div255(sb * sa));
      break;
    case kBlendMultiply:
      r = Div255(sr * dr), g = Div255(sg * dg), b = Div255(sb * db);
      break;
    default:  // solid
      r = sr, g = sg, b = sb;
      break;
  }
  return kOpaque | (r << 16) | (g << 8) | b;
}

#ifdef THORNWICK_SOFT_SSE2
inline __m128i Div255x8(__m128i x) {  // the same rounding as Div255, 8 lanes
  return _mm_mulhi_epu16(_mm_add_epi16(x, _mm_set1_epi16(128)), _mm_set1_epi16(257));
}
inline __m128i AlphaLanes(__m128i x) {  // each pixel's alpha in all four lanes
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, 0xFF), 0xFF);
}

// Four pixels at once; bit-identical to BlendPixel.
template <int Mode, bool Mod>
inline __m128i Blend4(__m128i src, __m128i dst, const Modulate& m) {
  const __m128i zero = _mm_setzero_si128();
  __m128i slo = _mm_unpacklo_epi8(src, zero), shi = _mm_unpackhi_epi8(src, zero);
  if (Mod) {
    slo = Div255x8(_mm_mullo_epi16(slo, m.lanes));
    shi = Div255x8(_mm_mullo_epi16(shi, m.lanes));
  }
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(kOpaque));
  switch (Mode) {
    case kBlendMask: {
      const __m128i limit = _mm_set1_epi16(127);
      const __m128i keep = _mm_packs_epi16(_mm_cmpgt_epi16(AlphaLanes(slo), limit),
                                           _mm_cmpgt_epi16(AlphaLanes(shi), limit));
      const __m128i s = _mm_or_si128(_mm_packus_epi16(slo, shi), opaque);
      return _mm_or_si128(_mm_and_si128(keep, s), _mm_andnot_si128(keep, dst));
    }
    case kBlendAlpha: {
      const __m128i c255 = _mm_set1_epi16(255);
      const __m128i alo = AlphaLanes(slo), ahi = AlphaLanes(shi);
      const __m128i dlo = _mm_unpacklo_epi8(dst, zero), dhi = _mm_unpackhi_epi8(dst, zero);
      const __m128i olo = Div255x8(_mm_add_epi16(_mm_mullo_epi16(slo, alo),
                                                 _mm_mullo_epi16(dlo, _mm_sub_epi16(c255, alo))));
      const __m128i ohi = Div255x8(_mm_add_epi16(_mm_mullo_epi16(shi, ahi),
                                                 _mm_mullo_epi16(dhi, _mm_sub_epi16(c255, ahi))));
      return _mm_or_si128(_mm_packus_epi16(olo, ohi), opaque);
    }
    case kBlendAdditive: {
      const __m128i plo = Div255x8(_mm_mullo_epi16(slo, AlphaLanes(slo)));
      const __m128i phi = Div255x8(_mm_mullo_epi16(shi, AlphaLanes(shi)));
      return _mm_or_si128(_mm_adds_epu8(_mm_packus_epi16(plo, phi), dst), opaque);
    }
    case kBlendMultiply: {
      const __m128i dlo = _mm_unpacklo_epi8(dst, zero), dhi = _mm_unpackhi_epi8(dst, zero);
      return _mm_or_si128(_mm_packus_epi16(Div255x8(_mm_mullo_epi16(slo, dlo)),
                                           Div255x8(_mm_mullo_epi16(shi, dhi))),
                          opaque);
    }
    default:
      return _mm_or_si128(_mm_packus_epi16(slo, shi), opaque);
  }
}
#endif

#ifdef THORNWICK_SOFT_AVX2
// Eight pixels at once: the arithmetic of Blend4 in 256-bit registers (the
// unpacks and packs work within each 128-bit half, which keeps the pixel
// order), so bit-identical to it and to BlendPixel.
SOFT_AVX2_INLINE inline __m256i Div255x16(__m256i x) {
  return _mm256_mulhi_epu16(_mm256_add_epi16(x, _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
}
SOFT_AVX2_INLINE inline __m256i AlphaLanes16(__m256i x) {
  return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(x, 0xFF), 0xFF);
}

template <int Mode, bool Mod>
SOFT_AVX2_INLINE inline __m256i Blend8(__m256i src, __m256i dst, __m256i mod) {
  const __m256i zero = _mm256_setzero_si256();
  __m256i slo = _mm256_unpacklo_epi8(src, zero), shi = _mm256_unpackhi_epi8(src, zero);
  if (Mod) {
    slo = Div255x16(_mm256_mullo_epi16(slo, mod));
    shi = Div255x16(_mm256_mullo_epi16(shi, mod));
  }
  const __m256i opaque = _mm256_set1_epi32(static_cast<int>(kOpaque));
  switch (Mode) {
    case kBlendMask: {
      const __m256i limit = _mm256_set1_epi16(127);
      const __m256i keep = _mm256_packs_epi16(_mm256_cmpgt_epi16(AlphaLanes16(slo), limit),
                                              _mm256_cmpgt_epi16(AlphaLanes16(shi), limit));
      const __m256i s = _mm256_or_si256(_mm256_packus_epi16(slo, shi), opaque);
      return _mm256_blendv_epi8(dst, s, keep);
    }
    case kBlendAlpha: {
      const __m256i c255 = _mm256_set1_epi16(255);
      const __m256i alo = AlphaLanes16(slo), ahi = AlphaLanes16(shi);
      const __m256i dlo = _mm256_unpacklo_epi8(dst, zero), dhi = _mm256_unpackhi_epi8(dst, zero);
      const __m256i olo = Div255x16(_mm256_add_epi16(
          _mm256_mullo_epi16(slo, alo), _mm256_mullo_epi16(dlo, _mm256_sub_epi16(c255, alo))));
      const __m256i ohi = Div255x16(_mm256_add_epi16(
          _mm256_mullo_epi16(shi, ahi), _mm256_mullo_epi16(dhi, _mm256_sub_epi16(c255, ahi))));
      return _mm256_or_si256(_mm256_packus_epi16(olo, ohi), opaque);
    }
    case kBlendAdditive: {
      const __m256i plo = Div255x16(_mm256_mullo_epi16(slo, AlphaLanes16(slo)));
      const __m256i phi = Div255x16(_mm256_mullo_epi16(shi, AlphaLanes16(shi)));
      return _mm256_or_si256(_mm256_adds_epu8(_mm256_packus_epi16(plo, phi), dst), opaque);
    }
    case kBlendMultiply: {
      const __m256i dlo = _mm256_unpacklo_epi8(dst, zero), dhi = _mm256_unpackhi_epi8(dst, zero);
      return _mm256_or_si256(_mm256_packus_epi16(Div255x16(_mm256_mullo_epi16(slo, dlo)),
                                                 Div255x16(_mm256_mullo_epi16(shi, dhi))),
                             opaque);
    }
    default:
      return _mm256_or_si256(_mm256_packus_epi16(slo, shi), opaque);
  }
}

// Whether the eight-wide path runs: the processor has AVX2 and nobody
// turned it off (tests compare it with the four-wide one).
bool HaveAvx2() {
  static const bool have = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return have;
}
std::atomic<bool> g_wide_simd{true};
#endif

// ---- Samplers ---------------------------------------------------------------
// Each hands out the source texel of successive pixels along a span.
struct FlatSampler {  // filled shapes: a white texel, modulated by the colour
  uint32_t Next() { return 0xFFFFFFFFu; }
};

struct NearestSampler {  // every position known to lie inside the texture
  const uint32_t* tex;
  int64_t pitch, tx, ty, gx, gy;
  uint32_t Next() {
    const uint32_t t = tex[(ty >> 32) * pitch + (tx >> 32)];
    tx += gx;
    ty += gy;
    return t;
  }
};

struct NearestClampSampler {
  const uint32_t* tex;
  int64_t pitch, tx, ty, gx, gy, wmax, hmax;
  uint32_t Next() {
    const int64_t x = std::clamp<int64_t>(tx >> 32, 0, wmax);
    const int64_t y = std::clamp<int64_t>(ty >> 32, 0, hmax);
    tx += gx;
    ty += gy;
    return tex[y * pitch + x];
  }
};

// Mixes two 0xAARRGGBB words: a * (256 - f) + b * f, f in 0..255, rounded.
SOFT_INLINE uint32_t Lerp(uint32_t a, uint32_t b, uint32_t f) {
  const uint32_t nf = 256 - f;
  const uint32_t rb = (((a & 0xFF00FFu) * nf + (b & 0xFF00FFu) * f + 0x800080u) >> 8) & 0xFF00FFu;
  const uint32_t ag =
      (((a >> 8) & 0xFF00FFu) * nf + ((b >> 8) & 0xFF00FFu) * f + 0x800080u) & 0xFF00FF00u;
  return rb | ag;
}

struct BilinearSampler {  // clamped at the edges
  const uint32_t* tex;
  int64_t pitch, tx, ty, gx, gy, wmax, hmax;
  SOFT_INLINE uint32_t Next() {
    const int64_t sx = tx - (int64_t{1} << 31), sy = ty - (int64_t{1} << 31);  // texel centres
    tx += gx;
    ty += gy;
    const int64_t x0 = sx >> 32, y0 = sy >> 32;
    const uint32_t fx = static_cast<uint32_t>(sx >> 24) & 255;
    const uint32_t fy = static_cast<uint32_t>(sy >> 24) & 255;
    const int64_t xa = std::clamp<int64_t>(x0, 0, wmax), xb = std::clamp<int64_t>(x0 + 1, 0, wmax);
    const int64_t ya = std::clamp<int64_t>(y0, 0, hmax), yb = std::clamp<int64_t>(y0 + 1, 0, hmax);
    const uint32_t* ra = tex + ya * pitch;
    const uint32_t* rb = tex + yb * pitch;
    return Lerp(Lerp(ra[xa], ra[xb], fx), Lerp(rb[xa], rb[xb], fx), fy);
  }
};

// Draws n pixels of one span, four at a time.
template <int Mode, bool Mod, class Sampler>
SOFT_INLINE void RunSpan4(uint32_t* dst, int n, Sampler& s, const Modulate& m) {
  int k = 0;
#ifdef THORNWICK_SOFT_SSE2
  for (; k + 4 <= n; k += 4) {
    const uint32_t t0 = s.Next(), t1 = s.Next(), t2 = s.Next(), t3 = s.Next();
    const __m128i src = _mm_set_epi32(static_cast<int>(t3), static_cast<int>(t2),
                                      static_cast<int>(t1), static_cast<int>(t0));
    __m128i* p = reinterpret_cast<__m128i*>(dst + k);
    _mm_storeu_si128(p, Blend4<Mode, Mod>(src, _mm_loadu_si128(p), m));
  }
  if (k < n) {  // the last one to three pixels through the same four-wide code
    alignas(16) uint32_t sb[4] = {0, 0, 0, 0}, db[4] = {0, 0, 0, 0};
    const int rest = n - k;
    for (int i = 0; i < rest; ++i) sb[i] = s.Next(), db[i] = dst[k + i];
    const __m128i out = Blend4<Mode, Mod>(_mm_load_si128(reinterpret_cast<const __m128i*>(sb)),
                                          _mm_load_si128(reinterpret_cast<const __m128i*>(db)), m);
    _mm_store_si128(reinterpret_cast<__m128i*>(db), out);
    for (int i = 0; i < rest; ++i) dst[k + i] = db[i];
  }
#else
  for (; k < n; ++k) dst[k] = BlendPixel<Mode, Mod>(s.Next(), dst[k], m);
#endif
}

#ifdef THORNWICK_SOFT_AVX2
// (a * (256 - f) + b * f + 128) >> 8 in 16-bit lanes: one channel of Lerp,
// exact (the sum stays below 65536).
SOFT_AVX2_INLINE inline __m256i Mix16(__m256i a, __m256i b, __m256i f, __m256i nf) {
  return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(a, nf),
                                                             _mm256_mullo_epi16(b, f)),
                                            _mm256_set1_epi16(128)),
                           8);
}

// Bilinear spans eight pixels at a time, the sampler's arithmetic in vector
// lanes (same texels, same weights, same rounding), a span's last one to
// seven under a mask (the lanes past the span sample clamped texels and
// store nothing). Made once per quad; Span draws one row. A white texture
// mixes only alpha: a mix of white texels is white.
template <int Mode, bool Mod, bool White>
class Bilinear8 {
 public:
  SOFT_AVX2_INLINE Bilinear8(const TexData& tex, int64_t gx, int64_t gy, const Modulate& m)
      : texels_(reinterpret_cast<const int*>(tex.texels.data())),
        alpha_(reinterpret_cast<const int*>(tex.alpha.data())),
        wmax_(_mm256_set1_epi32(tex.width - 1)),
        hmax_(_mm256_set1_epi32(tex.height - 1)),
        pitch_(_mm256_set1_epi32(White ? tex.alpha_pitch : tex.width)),
        off_x_(_mm256_set_epi64x(3 * gx, 2 * gx, gx, 0)),
        off_y_(_mm256_set_epi64x(3 * gy, 2 * gy, gy, 0)),
        four_x_(_mm256_set1_epi64x(4 * gx)),
        four_y_(_mm256_set1_epi64x(4 * gy)),
        step_x_(_mm256_set1_epi64x(8 * gx)),
        step_y_(_mm256_set1_epi64x(8 * gy)),
        mod_(_mm256_broadcastsi128_si256(m.lanes)),
        alpha_mod_(_mm256_set1_epi32(static_cast<int>(m.a))),
        colour_(Mod ? mod_ : _mm256_set1_epi16(255)) {}

  // n pixels from dst, the first sampling at 32.32 texel position (tx, ty).
  SOFT_AVX2_INLINE void Span(uint32_t* dst, int n, int64_t tx, int64_t ty) {
    // Positions of pixels 0-3 and 4-7, moved to texel centres.
    const int64_t half = int64_t{1} << 31;
    xa_ = _mm256_add_epi64(_mm256_set1_epi64x(tx - half), off_x_);
    ya_ = _mm256_add_epi64(_mm256_set1_epi64x(ty - half), off_y_);
    xb_ = _mm256_add_epi64(xa_, four_x_);
    yb_ = _mm256_add_epi64(ya_, four_y_);
    int k = 0;
    if constexpr (White && Mode == kBlendAlpha) {
      for (; k + 8 <= n; k += 8) {
        const __m256i a = SourceAlpha(SampleAlpha());
        __m256i* p = reinterpret_cast<__m256i*>(dst + k);
        _mm256_storeu_si256(p, BlendWhite(a, _mm256_loadu_si256(p)));
      }
      if (k < n) {
        const __m256i mask =
            _mm256_cmpgt_epi32(_mm256_set1_epi32(n - k), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        const __m256i a = SourceAlpha(SampleAlpha());
        int* p = reinterpret_cast<int*>(dst + k);
        _mm256_maskstore_epi32(p, mask, BlendWhite(a, _mm256_maskload_epi32(p, mask)));
      }
      return;
    }
    for (; k + 8 <= n; k += 8) {
      const __m256i src = Sample();
      __m256i* p = reinterpret_cast<__m256i*>(dst + k);
      _mm256_storeu_si256(p, Blend8<Mode, Mod>(src, _mm256_loadu_si256(p), mod_));
    }
    if (k < n) {
      const __m256i mask =
          _mm256_cmpgt_epi32(_mm256_set1_epi32(n - k), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
      const __m256i src = Sample();
      int* p = reinterpret_cast<int*>(dst + k);
      _mm256_maskstore_epi32(p, mask, Blend8<Mode, Mod>(src, _mm256_maskload_epi32(p, mask), mod_));
    }
  }

 private:
  // Whole parts (the high halves; they fit 32 bits) and fractions (the top
  // byte of the low halves) of eight positions, in pixel order.
  static SOFT_AVX2_INLINE void Split(__m256i a, __m256i b, __m256i& whole, __m256i& frac) {
    const __m256i odd_even = _mm256_setr_epi32(1, 3, 5, 7, 0, 2, 4, 6);
    const __m256i pa = _mm256_permutevar8x32_epi32(a, odd_even);
    const __m256i pb = _mm256_permutevar8x32_epi32(b, odd_even);
    whole = _mm256_permute2x128_si256(pa, pb, 0x20);
    frac = _mm256_srli_epi32(_mm256_permute2x128_si256(pa, pb, 0x31), 24);
  }

  // (a * (256 - f) + b * f + 128) >> 8, one value below 256 per 32-bit lane:
  // Mix16's sum (every product and sum stays below 65536).
  static SOFT_AVX2_INLINE __m256i Mix32(__m256i a, __m256i b, __m256i f, __m256i nf) {
    return _mm256_srli_epi32(_mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi16(a, nf),
                                                               _mm256_mullo_epi16(b, f)),
                                              _mm256_set1_epi32(128)),
                             8);
  }

  // A white texture's sampled alpha (one per 32-bit lane) as the alpha mode
  // blends it: modulated by the colour's alpha as Blend8 does.
  SOFT_AVX2_INLINE __m256i SourceAlpha(__m256i a) const {
    if constexpr (!Mod) return a;
    return Div255x16(_mm256_mullo_epi16(a, alpha_mod_));  // below 65536: the high halves stay 0
  }

  // Blend8's alpha mode for a white texel of source alpha a (per 32-bit
  // lane): the colour is the modulation colour (white unmodulated).
  SOFT_AVX2_INLINE __m256i BlendWhite(__m256i a, __m256i dst) const {
    // Each pixel's alpha in the four 16-bit lanes of its channels, as the
    // byte unpacks lay pixels out (0, 1 | 4, 5 low; 2, 3 | 6, 7 high).
    const __m256i spread_lo = _mm256_setr_epi8(0, -1, 0, -1, 0, -1, 0, -1, 4, -1, 4, -1, 4, -1, 4, -1,
                                               0, -1, 0, -1, 0, -1, 0, -1, 4, -1, 4, -1, 4, -1, 4, -1);
    const __m256i spread_hi = _mm256_setr_epi8(8, -1, 8, -1, 8, -1, 8, -1, 12, -1, 12, -1, 12, -1,
                                               12, -1, 8, -1, 8, -1, 8, -1, 8, -1, 12, -1, 12, -1,
                                               12, -1, 12, -1);
    const __m256i zero = _mm256_setzero_si256(), c255 = _mm256_set1_epi16(255);
    const __m256i alo = _mm256_shuffle_epi8(a, spread_lo), ahi = _mm256_shuffle_epi8(a, spread_hi);
    const __m256i dlo = _mm256_unpacklo_epi8(dst, zero), dhi = _mm256_unpackhi_epi8(dst, zero);
    const __m256i olo = Div255x16(_mm256_add_epi16(
        _mm256_mullo_epi16(colour_, alo), _mm256_mullo_epi16(dlo, _mm256_sub_epi16(c255, alo))));
    const __m256i ohi = Div255x16(_mm256_add_epi16(
        _mm256_mullo_epi16(colour_, ahi), _mm256_mullo_epi16(dhi, _mm256_sub_epi16(c255, ahi))));
    return _mm256_or_si256(_mm256_packus_epi16(olo, ohi), _mm256_set1_epi32(static_cast<int>(kOpaque)));
  }

  // The next eight pixels' texels.
  SOFT_AVX2_INLINE __m256i Sample() {
    if constexpr (White) {
      return _mm256_or_si256(_mm256_slli_epi32(SampleAlpha(), 24), _mm256_set1_epi32(0xFFFFFF));
    } else {
      return SampleColour();
    }
  }

  // The next eight pixels' texel positions (whole parts and fractions),
  // and a step along the span.
  SOFT_AVX2_INLINE void NextPositions(__m256i& x0, __m256i& fx, __m256i& y0, __m256i& fy) {
    Split(xa_, xb_, x0, fx);
    Split(ya_, yb_, y0, fy);
    xa_ = _mm256_add_epi64(xa_, step_x_), xb_ = _mm256_add_epi64(xb_, step_x_);
    ya_ = _mm256_add_epi64(ya_, step_y_), yb_ = _mm256_add_epi64(yb_, step_y_);
  }

  // A white texture's next eight alphas, one per 32-bit lane. The two
  // texels of a row come in one read from the bordered alpha: a position
  // clamped to the border reads the two texels the clamped pair would.
  SOFT_AVX2_INLINE __m256i SampleAlpha() {
    __m256i x0, fx, y0, fy;
    NextPositions(x0, fx, y0, fy);
    const __m256i one = _mm256_set1_epi32(1);
    {
      const __m256i lo = _mm256_set1_epi32(-1);
      const __m256i col = _mm256_add_epi32(_mm256_min_epi32(_mm256_max_epi32(x0, lo), wmax_), one);
      const __m256i row = _mm256_mullo_epi32(
          _mm256_add_epi32(_mm256_min_epi32(_mm256_max_epi32(y0, lo), hmax_), one), pitch_);
      const __m256i top2 = _mm256_i32gather_epi32(alpha_, _mm256_add_epi32(row, col), 1);
      const __m256i bottom2 =
          _mm256_i32gather_epi32(alpha_, _mm256_add_epi32(_mm256_add_epi32(row, pitch_), col), 1);
      const __m256i byte = _mm256_set1_epi32(255);
      const __m256i nfx = _mm256_sub_epi32(_mm256_set1_epi32(256), fx);
      const __m256i nfy = _mm256_sub_epi32(_mm256_set1_epi32(256), fy);
      const __m256i top = Mix32(_mm256_and_si256(top2, byte),
                                _mm256_and_si256(_mm256_srli_epi32(top2, 8), byte), fx, nfx);
      const __m256i bottom = Mix32(_mm256_and_si256(bottom2, byte),
                                   _mm256_and_si256(_mm256_srli_epi32(bottom2, 8), byte), fx, nfx);
      return Mix32(top, bottom, fy, nfy);
    }
  }

  // A coloured texture's next eight texels.
  SOFT_AVX2_INLINE __m256i SampleColour() {
    __m256i x0, fx, y0, fy;
    NextPositions(x0, fx, y0, fy);
    const __m256i zero = _mm256_setzero_si256(), one = _mm256_set1_epi32(1);
    {
      const __m256i c0 = _mm256_min_epi32(_mm256_max_epi32(x0, zero), wmax_);
      const __m256i c1 = _mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(x0, one), zero), wmax_);
      const __m256i r0 = _mm256_mullo_epi32(_mm256_min_epi32(_mm256_max_epi32(y0, zero), hmax_), pitch_);
      const __m256i r1 = _mm256_mullo_epi32(
          _mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(y0, one), zero), hmax_), pitch_);
      const __m256i t00 = _mm256_i32gather_epi32(texels_, _mm256_add_epi32(r0, c0), 4);
      const __m256i t01 = _mm256_i32gather_epi32(texels_, _mm256_add_epi32(r0, c1), 4);
      const __m256i t10 = _mm256_i32gather_epi32(texels_, _mm256_add_epi32(r1, c0), 4);
      const __m256i t11 = _mm256_i32gather_epi32(texels_, _mm256_add_epi32(r1, c1), 4);
      // Each pixel's weight in the four 16-bit lanes of its channels, as the
      // byte unpacks lay pixels out (0, 1 | 4, 5 low; 2, 3 | 6, 7 high).
      const __m256i spread_lo = _mm256_setr_epi8(0, -1, 0, -1, 0, -1, 0, -1, 4, -1, 4, -1, 4, -1, 4, -1,
                                                 0, -1, 0, -1, 0, -1, 0, -1, 4, -1, 4, -1, 4, -1, 4, -1);
      const __m256i spread_hi = _mm256_setr_epi8(8, -1, 8, -1, 8, -1, 8, -1, 12, -1, 12, -1, 12, -1,
                                                 12, -1, 8, -1, 8, -1, 8, -1, 8, -1, 12, -1, 12, -1,
                                                 12, -1, 12, -1);
      const __m256i c256 = _mm256_set1_epi16(256);
      const __m256i fx_lo = _mm256_shuffle_epi8(fx, spread_lo), fx_hi = _mm256_shuffle_epi8(fx, spread_hi);
      const __m256i fy_lo = _mm256_shuffle_epi8(fy, spread_lo), fy_hi = _mm256_shuffle_epi8(fy, spread_hi);
      const __m256i nfx_lo = _mm256_sub_epi16(c256, fx_lo), nfx_hi = _mm256_sub_epi16(c256, fx_hi);
      const __m256i nfy_lo = _mm256_sub_epi16(c256, fy_lo), nfy_hi = _mm256_sub_epi16(c256, fy_hi);
      const __m256i top_lo = Mix16(_mm256_unpacklo_epi8(t00, zero), _mm256_unpacklo_epi8(t01, zero),
                                   fx_lo, nfx_lo);
      const __m256i top_hi = Mix16(_mm256_unpackhi_epi8(t00, zero), _mm256_unpackhi_epi8(t01, zero),
                                   fx_hi, nfx_hi);
      const __m256i bot_lo = Mix16(_mm256_unpacklo_epi8(t10, zero), _mm256_unpacklo_epi8(t11, zero),
                                   fx_lo, nfx_lo);
      const __m256i bot_hi = Mix16(_mm256_unpackhi_epi8(t10, zero), _mm256_unpackhi_epi8(t11, zero),
                                   fx_hi, nfx_hi);
      return _mm256_packus_epi16(Mix16(top_lo, bot_lo, fy_lo, nfy_lo),
                                 Mix16(top_hi, bot_hi, fy_hi, nfy_hi));
    }
  }

  const int* texels_;
  const int* alpha_;  // White: the bordered alpha bytes
  __m256i wmax_, hmax_, pitch_;
  __m256i off_x_, off_y_, four_x_, four_y_, step_x_, step_y_;
  __m256i mod_;
  __m256i alpha_mod_;  // the colour's alpha in each 32-bit lane
  __m256i colour_;     // what a white texel's channels become, in 16-bit lanes (b g r a)
  __m256i xa_, xb_, ya_, yb_;  // positions of the next eight pixels
};
#endif

#ifdef THORNWICK_SOFT_AVX2
// Eight at a time, the rest four-wide (nearest sampling: the rest masked).
template <int Mode, bool Mod, class Sampler>
SOFT_AVX2 void RunSpan8(uint32_t* dst, int n, Sampler& s, const Modulate& m) {
  const __m256i mod = _mm256_broadcastsi128_si256(m.lanes);
  int k = 0;
  if constexpr (std::is_same_v<Sampler, NearestSampler>) {
    // Texel addresses eight at a time: positions stay 32.32 in 64-bit lanes
    // (all inside the texture and so not negative: the span's ends are),
    // and the texels come in with two gathers.
    const int64_t gx = s.gx, gy = s.gy;
    __m256i tx = _mm256_set_epi64x(s.tx + 3 * gx, s.tx + 2 * gx, s.tx + gx, s.tx);
    __m256i ty = _mm256_set_epi64x(s.ty + 3 * gy, s.ty + 2 * gy, s.ty + gy, s.ty);
    const __m256i step_x = _mm256_set1_epi64x(4 * gx), step_y = _mm256_set1_epi64x(4 * gy);
    const __m256i pitch = _mm256_set1_epi64x(s.pitch);
    const int* texels = reinterpret_cast<const int*>(s.tex);
    // The texel indices of the next four pixels.
    auto next4 = [&]() SOFT_AVX2_INLINE {
      const __m256i index = _mm256_add_epi64(
          _mm256_mul_epu32(_mm256_srli_epi64(ty, 32), pitch), _mm256_srli_epi64(tx, 32));
      tx = _mm256_add_epi64(tx, step_x);
      ty = _mm256_add_epi64(ty, step_y);
      return index;
    };
    for (; k + 8 <= n; k += 8) {
      const __m128i lo = _mm256_i64gather_epi32(texels, next4(), 4);
      const __m128i hi = _mm256_i64gather_epi32(texels, next4(), 4);
      const __m256i src = _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
      __m256i* p = reinterpret_cast<__m256i*>(dst + k);
      _mm256_storeu_si256(p, Blend8<Mode, Mod>(src, _mm256_loadu_si256(p), mod));
    }
    if (k < n) {
      // The last one to seven pixels under a mask: the lanes past the span
      // read no texel and leave the picture alone (their positions may lie
      // outside the texture).
      const __m256i mask =
          _mm256_cmpgt_epi32(_mm256_set1_epi32(n - k), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
      const __m128i lo = _mm256_mask_i64gather_epi32(_mm_setzero_si128(), texels, next4(),
                                                     _mm256_castsi256_si128(mask), 4);
      const __m128i hi = _mm256_mask_i64gather_epi32(_mm_setzero_si128(), texels, next4(),
                                                     _mm256_extracti128_si256(mask, 1), 4);
      const __m256i src = _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
      int* p = reinterpret_cast<int*>(dst + k);
      _mm256_maskstore_epi32(p, mask, Blend8<Mode, Mod>(src, _mm256_maskload_epi32(p, mask), mod));
      k = n;
    }
    s.tx += k * gx;
    s.ty += k * gy;
  }
  for (; k + 8 <= n; k += 8) {
    // Built in registers: eight scalar stores read back as one wide load
    // would stall on store forwarding.
    const uint32_t t0 = s.Next(), t1 = s.Next(), t2 = s.Next(), t3 = s.Next();
    const uint32_t t4 = s.Next(), t5 = s.Next(), t6 = s.Next(), t7 = s.Next();
    const __m256i src = _mm256_set_epi32(
        static_cast<int>(t7), static_cast<int>(t6), static_cast<int>(t5), static_cast<int>(t4),
        static_cast<int>(t3), static_cast<int>(t2), static_cast<int>(t1), static_cast<int>(t0));
    __m256i* p = reinterpret_cast<__m256i*>(dst + k);
    _mm256_storeu_si256(p, Blend8<Mode, Mod>(src, _mm256_loadu_si256(p), mod));
  }
  if (k < n) RunSpan4<Mode, Mod>(dst + k, n - k, s, m);
}
#endif

template <int Mode, bool Mod, class Sampler>
void RunSpan(uint32_t* dst, int n, Sampler& s, const Modulate& m) {
#ifdef THORNWICK_SOFT_AVX2
  // Nearest sampling finishes a span's tail in the eight-wide code too.
  // (Bilinear spans take Bilinear8 whole, quad by quad.)
  constexpr int kWideFrom = std::is_same_v<Sampler, NearestSampler> ? 1 : 8;
  if (n >= kWideFrom && g_wide_simd.load(std::memory_order_relaxed) && HaveAvx2()) {
    RunSpan8<Mode, Mod>(dst, n, s, m);
    return;
  }
#endif
  RunSpan4<Mode, Mod>(dst, n, s, m);
}

// ---- Quad set-up ------------------------------------------------------------
// One edge as a stepper of floor(N / M): N changes by a fixed step per row,
// the quotient and remainder are carried, so rows need no division.
struct EdgeStepper {
  int64_t q, r, m, qs, rs;
  void Init(int64_t n, int64_t step, int64_t denom) {
    m = denom;
    q = FloorDiv(n, m);
    r = n - q * m;
    qs = FloorDiv(step, m);
    rs = step - qs * m;
  }
  void Step() {
    // Without a branch: whether the remainder carries is close to a coin
    // toss on slanted edges, so a branch would be mispredicted half the time.
    r += rs;
    const int64_t carry = r >= m;
    q += qs + carry;
    r -= m & -carry;
  }
};

struct Rect {
  int x0, y0, x1, y1;  // [x0, x1) x [y0, y1)
};

// The rows and spans a convex quad covers, clipped to a rectangle.
class QuadCoverage {
 public:
  // Corners in sub-pixels throughout.
  // The rows and columns the quad's corners span, clipped: the cheap first
  // half of Setup (the rows are the ones Setup walks, the first column the
  // one it starts from). False when there is nothing to draw.
  static bool Bounds(const int64_t (&x)[4], const int64_t (&y)[4], const Rect& clip,
                     Rect& out, int64_t& area2) {
    area2 = 0;
    for (int k = 0; k < 4; ++k) {
      const int n = (k + 1) & 3;
      area2 += x[k] * y[n] - x[n] * y[k];
    }
    if (area2 == 0) return false;
    int64_t min_y = y[0], max_y = y[0], min_x = x[0], max_x = x[0];
    for (int k = 1; k < 4; ++k) {
      min_y = std::min(min_y, y[k]), max_y = std::max(max_y, y[k]);
      min_x = std::min(min_x, x[k]), max_x = std::max(max_x, x[k]);
    }
    // Rows whose centre lies within the corners' vertical extent.
    out.y0 = static_cast<int>(std::max<int64_t>(clip.y0, -FloorDiv(-(min_y - kHalf), kSub)));
    out.y1 = static_cast<int>(std::min<int64_t>(clip.y1, FloorDiv(max_y - kHalf, kSub) + 1));
    out.x0 = static_cast<int>(std::max<int64_t>(clip.x0, FloorDiv(min_x - kHalf, kSub)));
    out.x1 = static_cast<int>(std::min<int64_t>(clip.x1, FloorDiv(max_x - kHalf, kSub) + 1));
    return out.y0 < out.y1 && out.x0 < out.x1;
  }

  // Sets up the edges for walking the rows; false when the quad covers
  // nothing inside the clip rectangle.
  bool Setup(const int64_t (&x)[4], const int64_t (&y)[4], const Rect& clip) {
    Rect box;
    int64_t area2;
    if (!Bounds(x, y, clip, box, area2)) return false;
    row0_ = box.y0, row1_ = box.y1, col0_ = box.x0, col1_ = box.x1;
    // Walk the corners so that the inside is on the positive side of
    // E(P) = (Px - Xa) * dy - (Py - Ya) * dx for every edge a -> b.
    int order[4] = {0, 1, 2, 3};
    if (area2 > 0) order[1] = 3, order[3] = 1;
    clip_x0_ = std::max(clip.x0, col0_);
    clip_x1_ = std::min(clip.x1, col1_);

    nleft_ = nright_ = 0;
    const int64_t yc = int64_t{row0_} * kSub + kHalf;  // centre of the first row
    for (int k = 0; k < 4; ++k) {
      const int a = order[k], b = order[(k + 1) & 3];
      const int64_t dx = x[b] - x[a], dy = y[b] - y[a];
      // E at the centre of pixel (i, row) = i * 256 * dy + c.
      const int64_t c = (kHalf - x[a]) * dy - (yc - y[a]) * dx;
      if (dy > 0) {
        // Left edge, centres on it included: i >= -c / (256 dy).
        left_[nleft_++].Init(c, -kSub * dx, kSub * dy);
      } else if (dy < 0) {
        // Right edge, centres on it excluded: i < c / (256 |dy|).
        right_[nright_++].Init(-c, kSub * dx, -kSub * dy);
      } else if (dx < 0) {
        // Top edge: rows with centre at or below it.
        row0_ = static_cast<int>(std::max<int64_t>(row0_, -FloorDiv(-(y[a] - kHalf), kSub)));
      } else if (dx > 0) {
        // Bottom edge: rows with centre above it.
        row1_ = static_cast<int>(std::min<int64_t>(row1_, -FloorDiv(-(y[a] - kHalf), kSub)));
      }
    }
    if (nleft_ == 0 || nright_ == 0 || row0_ >= row1_) return false;
    // Steppers were set up at the first candidate row; move them if the top
    // edge moved the first row down.
    const int64_t skip = row0_ - (yc - kHalf) / kSub;
    for (int64_t s = 0; s < skip; ++s) StepRows();
    return true;
  }

  int row0() const { return row0_; }
  int row1() const { return row1_; }
  int col0() const { return col0_; }
  int col1() const { return col1_; }

  // The current row's span [i0, i1), clipped; then moves to the next row.
  SOFT_INLINE void Span(int& i0, int& i1) {
    int64_t lo = clip_x0_, hi = clip_x1_;
    for (int k = 0; k < nleft_; ++k) lo = std::max(lo, -left_[k].q);
    for (int k = 0; k < nright_; ++k) hi = std::min(hi, -right_[k].q);
    StepRows();
    if (lo >= hi) {
      i0 = i1 = 0;
      return;
    }
    i0 = static_cast<int>(lo);
    i1 = static_cast<int>(hi);
  }

 private:
  void StepRows() {
    for (int k = 0; k < nleft_; ++k) left_[k].Step();
    for (int k = 0; k < nright_; ++k) right_[k].Step();
  }

  EdgeStepper left_[4], right_[4];
  int nleft_ = 0, nright_ = 0;
  int row0_ = 0, row1_ = 0, col0_ = 0, col1_ = 0;
  int clip_x0_ = 0, clip_x1_ = 0;
};

inline int64_t ClampGradient(double g) {
  if (!(g == g)) return 0;
  return static_cast<int64_t>(std::clamp(g, -static_cast<double>(kMaxGradient),
                                         static_cast<double>(kMaxGradient)));
}

// ---- Recorded drawing -------------------------------------------------------
struct TexStep {
  int64_t u_ref = 0, v_ref = 0;   // 32.32 texels at the centre of pixel (i_ref, j_ref)
  int64_t gx_u = 0, gx_v = 0;     // per pixel to the right
  int64_t gy_u = 0, gy_v = 0;     // per row down
  int i_ref = 0, j_ref = 0;
};

#ifdef THORNWICK_SOFT_AVX2
// A bilinear quad's rows, eight pixels at a time.
template <int Mode, bool Mod, bool White>
SOFT_AVX2 void RowsBilinear8(QuadCoverage& cov, const TexData& tex, const TexStep& ts,
                             const Modulate& m, uint32_t* pixels, int width) {
  Bilinear8<Mode, Mod, White> spans(tex, ts.gx_u, ts.gx_v, m);
  for (int j = cov.row0(); j < cov.row1(); ++j) {
    int i0, i1;
    cov.Span(i0, i1);
    if (i0 >= i1) continue;
    const int64_t tx = ts.u_ref + (i0 - ts.i_ref) * ts.gx_u + (j - ts.j_ref) * ts.gy_u;
    const int64_t ty = ts.v_ref + (i0 - ts.i_ref) * ts.gx_v + (j - ts.j_ref) * ts.gy_v;
    spans.Span(pixels + static_cast<size_t>(j) * width + i0, i1 - i0, tx, ty);
  }
}
#endif

// One drawing operation, recorded with everything it needs so that any
// thread can rasterize any band of it later, with the same result as
// drawing it at once.
struct Command {
  std::shared_ptr<const TexData> tex;  // null: a filled shape (or a clear)
  int64_t fx[4], fy[4];                // corners, snapped to sub-pixels
  TexStep ts;                          // texel coordinates over the whole quad
  Rect clip;                           // the viewport when it was drawn
  int row0, row1;                      // rows it may touch
  uint32_t clear;                      // a clear: the colour (0xFFRRGGBB)
  uint8_t r, g, b, a;                  // modulation colour
  uint8_t blend;
  bool is_clear, mod, filtered;
};

// Commands are rasterized once this many are queued, and a frame of more is
// not kept for comparison, so the memory a frame of any size takes stays
// bounded.
constexpr size_t kMaxQueued = 16384;

bool SameCommand(const Command& a, const Command& b) {
  auto key = [](const Command& c) {
    return std::tie(c.fx[0], c.fx[1], c.fx[2], c.fx[3], c.fy[0], c.fy[1], c.fy[2], c.fy[3],
                    c.ts.u_ref, c.ts.v_ref, c.ts.gx_u, c.ts.gx_v, c.ts.gy_u, c.ts.gy_v,
                    c.ts.i_ref, c.ts.j_ref, c.clip.x0, c.clip.y0, c.clip.x1, c.clip.y1, c.row0,
                    c.row1, c.clear, c.r, c.g, c.b, c.a, c.blend, c.is_clear, c.mod, c.filtered);
  };
  return a.tex.get() == b.tex.get() && key(a) == key(b);
}

// Frames rasterized and frames kept (counted for tests and benchmarks), and
// whether frames are kept at all (benchmarks turn it off to time drawing).
std::atomic<uint64_t> g_frames_drawn{0}, g_frames_kept{0};
std::atomic<bool> g_keep_frames{true};
// A band is at least this many rows: thinner bands would set up every quad
// that crosses them again for little work each.
constexpr int kMinBandRows = 8;

// How a frame is split: threads (0 = one per core) and bands (0 = four per
// thread). Set for tests and benchmarks; read at every rasterization.
std::atomic<int> g_raster_threads{0};
std::atomic<int> g_raster_bands{0};

// ---- The driver -------------------------------------------------------------
// Drawing records commands; Submit, Grab and Present rasterize them. The
// frame is cut into horizontal bands, each rasterized by one thread taking
// every command in order, so bands never share a pixel and blending order
// within a pixel is the order of drawing: the picture does not depend on
// how it was split.
class SoftwareDriver : public TRenderDriver {
 public:
  ~SoftwareDriver() override { Close(); }
  const char* Name() const override { return "DirectX 7"; }

  bool Open(const TDisplayRequest& request) override {
    Close();
    if (request.width <= 0 || request.height <= 0 || request.width > kMaxDisplaySide ||
        request.height > kMaxDisplaySide)
      return false;
    if (!request.offscreen) {
      window_ = CreateDisplayWindow(request, 0);
      if (!window_) return false;
    }
    width_ = request.width;
    height_ = request.height;
    buffer_.assign(static_cast<size_t>(width_) * height_, kOpaque);
    viewport_ = {0, 0, width_, height_};
    open_ = true;
    return true;
  }

  void Close() override {
    ForgetFrames();  // work queued for a display that is going away
    window_current_ = false;
    if (frame_surface_) SDL_FreeSurface(frame_surface_);
    frame_surface_ = nullptr;
    if (window_) DestroyDisplayWindow(window_);
    window_ = nullptr;
    buffer_.clear();
    buffer_.shrink_to_fit();
    width_ = height_ = 0;
    open_ = false;
  }

  bool IsOpen() const override { return open_; }
  SDL_Window* Window() const override { return window_; }

  std::unique_ptr<TTexture> CreateTexture(const TPixmap& pixmap, int flags) override {
    auto tex = std::make_unique<SoftTexture>();
    tex->data = ConvertPixmap(pixmap, flags);
    tex->width = tex->data->width;
    tex->height = tex->data->height;
    tex->flags = flags;
    return tex;
  }

  void UpdateTexture(TTexture& texture, const TPixmap& pixmap) override {
    if (auto* soft = dynamic_cast<SoftTexture*>(&texture)) {
      soft->data = ConvertPixmap(pixmap, soft->flags);
      soft->width = soft->data->width;
      soft->height = soft->data->height;
    }
  }

  void SetViewport(int x, int y, int w, int h) override {
    const int64_t x1 = int64_t{x} + std::max(w, 0), y1 = int64_t{y} + std::max(h, 0);
    viewport_.x0 = std::clamp(x, 0, width_);
    viewport_.y0 = std::clamp(y, 0, height_);
    viewport_.x1 = static_cast<int>(std::clamp<int64_t>(x1, viewport_.x0, width_));
    viewport_.y1 = static_cast<int>(std::clamp<int64_t>(y1, viewport_.y0, height_));
  }

  void Cls(uint8_t r, uint8_t g, uint8_t b) override {
    if (!open_) return;
    // Everything before a clear is hidden by it: what is not drawn yet never
    // will be. What the buffer then holds is the picture of the commands to
    // compare the new frame with: the frame so far when it began with a
    // clear, the frame kept when the frame so far was not drawn, else none.
    if (!keeping_) {
      if (frame_from_clear_) {
        frame_.resize(drawn_);
        kept_.swap(frame_);
      } else {
        kept_.clear();
      }
    }
    frame_.clear();
    drawn_ = 0;
    matched_ = 0;
    keeping_ = !kept_.empty() && g_keep_frames.load(std::memory_order_relaxed);
    frame_from_clear_ = true;
    frame_counted_ = false;
    Command& c = frame_.emplace_back();
    c.is_clear = true;
    c.clear = kOpaque | (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
    c.row0 = 0;
    c.row1 = height_;
  }

  void DrawQuad(const TQuad& quad, TTexture* texture, TColor color, int blend) override {
    if (!open_) return;
    auto* tex = static_cast<SoftTexture*>(texture);
    if (tex && (!tex->data || tex->data->width <= 0 || tex->data->height <= 0)) return;

    Command c{};  // every field set, so commands compare whole
    for (int k = 0; k < 4; ++k) {
      if (!std::isfinite(quad.x[k]) || !std::isfinite(quad.y[k])) return;
      c.fx[k] = Snap(quad.x[k]);
      c.fy[k] = Snap(quad.y[k]);
    }
    // Only the quad's extent now; each band sets up its edges when it runs.
    Rect box;
    int64_t area2;
    if (!QuadCoverage::Bounds(c.fx, c.fy, viewport_, box, area2)) return;
    c.clip = viewport_;
    c.row0 = box.y0;
    c.row1 = box.y1;
    c.is_clear = false;
    c.r = color.r, c.g = color.g, c.b = color.b;
    c.a = AlphaByte(color.a);
    c.mod = !(c.r == 255 && c.g == 255 && c.b == 255 && c.a == 255);
    c.blend = static_cast<uint8_t>(blend >= kBlendMask && blend <= kBlendMultiply ? blend
                                                                                   : kBlendSolid);
    // An opaque texture, unmodulated, replaces what it covers in the mask and
    // alpha modes alike (alpha 255 keeps the texel, exactly): drawn solid, the
    // picture underneath is not read.
    if (tex && !c.mod && tex->data->opaque && (c.blend == kBlendMask || c.blend == kBlendAlpha))
      c.blend = kBlendSolid;
    c.filtered = false;
    if (tex) {
      const TexData& data = *tex->data;
      // Texel coordinates (32.32) as an affine function of the pixel centre,
      // from the corners top-left, top-right and bottom-left, referred to the
      // quad's first covered pixel in the whole viewport (not in a band), so
      // every band computes the same texel for a pixel.
      const int64_t ax = c.fx[1] - c.fx[0], ay = c.fy[1] - c.fy[0];
      const int64_t bx = c.fx[3] - c.fx[0], by = c.fy[3] - c.fy[0];
      const int64_t det = ax * by - ay * bx;
      if (det == 0) return;
      const double u0 = static_cast<double>(quad.u0) * data.width * 4294967296.0;
      const double v0 = static_cast<double>(quad.v0) * data.height * 4294967296.0;
      const double du = static_cast<double>(quad.u1 - quad.u0) * data.width * 4294967296.0;
      const double dv = static_cast<double>(quad.v1 - quad.v0) * data.height * 4294967296.0;
      const double ddet = static_cast<double>(det);
      TexStep& ts = c.ts;
      ts.gx_u = ClampGradient(du * static_cast<double>(kSub * by) / ddet);
      ts.gy_u = ClampGradient(du * static_cast<double>(-kSub * bx) / ddet);
      ts.gx_v = ClampGradient(dv * static_cast<double>(-kSub * ay) / ddet);
      ts.gy_v = ClampGradient(dv * static_cast<double>(kSub * ax) / ddet);
      ts.i_ref = box.x0;
      ts.j_ref = box.y0;
      const int64_t px = int64_t{ts.i_ref} * kSub + kHalf - c.fx[0];
      const int64_t py = int64_t{ts.j_ref} * kSub + kHalf - c.fy[0];
      const double s_num = static_cast<double>(px * by - py * bx);
      const double t_num = static_cast<double>(py * ax - px * ay);
      ts.u_ref = ToFixed(u0 + du * s_num / ddet);
      ts.v_ref = ToFixed(v0 + dv * t_num / ddet);
      c.filtered = (data.flags & kImageFiltered) != 0;
      c.tex = tex->data;
    }
    frame_.push_back(std::move(c));
    if (frame_.size() - drawn_ >= kMaxQueued) Rasterize(false);
  }

  void DrawLine(float x1, float y1, float x2, float y2, float width, TColor color,
                int blend) override {
    // The band every driver draws: integer coordinates name pixel centres,
    // square ends, so both end pixels are drawn.
    DrawQuad(LineQuad(x1, y1, x2, y2, width), nullptr, color, blend);
  }

  TPixmap Grab(int x, int y, int w, int h) override {
    Rasterize(true);
    const int x0 = std::clamp(x, 0, width_), y0 = std::clamp(y, 0, height_);
    const int x1 = static_cast<int>(std::clamp<int64_t>(int64_t{x} + std::max(w, 0), x0, width_));
    const int y1 = static_cast<int>(std::clamp<int64_t>(int64_t{y} + std::max(h, 0), y0, height_));
    TPixmap out(x1 - x0, y1 - y0);
    out.has_alpha = false;  // the screen is opaque
    for (int j = y0; j < y1; ++j) {
      const uint32_t* s = buffer_.data() + static_cast<size_t>(j) * width_ + x0;
      uint8_t* d = out.Row(j - y0);
      for (int i = x0; i < x1; ++i, ++s, d += 4) {
        d[0] = static_cast<uint8_t>(*s >> 16);
        d[1] = static_cast<uint8_t>(*s >> 8);
        d[2] = static_cast<uint8_t>(*s);
        d[3] = static_cast<uint8_t>(*s >> 24);
      }
    }
    return out;
  }

  void Submit() override {
    Rasterize(false);
    // The picture goes into the window's surface now, so a present after
    // the wait only hands it to the window system (unless drawn on since).
    if (window_ && !keeping_ && !window_current_) window_current_ = CopyToWindow();
  }

  void Present(bool vsync) override {
    Rasterize(true);
    if (!open_ || !window_) return;
    const bool copied_before = window_current_;
    if (!window_current_ && !(window_current_ = CopyToWindow())) return;
    // A window resized since the last copy has a new surface: copy again.
    if (SDL_UpdateWindowSurface(window_) != 0 && copied_before && CopyToWindow())
      SDL_UpdateWindowSurface(window_);
  }


 private:
  // Copies the picture into the window's surface (scaled with its
  // proportions kept when the window is another size, bars around it);
  // false when there is no surface to copy to.
  bool CopyToWindow() {
    SDL_Surface* target = WindowSurface();
    if (!target) return false;
    if (!frame_surface_) {
      frame_surface_ = SDL_CreateRGBSurfaceWithFormatFrom(buffer_.data(), width_, height_, 32,
                                                          width_ * 4, SDL_PIXELFORMAT_ARGB8888);
      if (!frame_surface_) return false;
      SDL_SetSurfaceBlendMode(frame_surface_, SDL_BLENDMODE_NONE);
    }
    const Uint32 format = target->format->format;
    if (target->w == width_ && target->h == height_ &&
        (format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888)) {
      // The usual window format is ours (alpha byte unused): copy rows.
      if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return false;
      for (int j = 0; j < height_; ++j)
        std::memcpy(static_cast<uint8_t*>(target->pixels) + static_cast<size_t>(j) * target->pitch,
                    buffer_.data() + static_cast<size_t>(j) * width_, static_cast<size_t>(width_) * 4);
      if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    } else if (target->w == width_ && target->h == height_) {
      SDL_BlitSurface(frame_surface_, nullptr, target, nullptr);
    } else {
      const PictureRect r = FitPicture(width_, height_, target->w, target->h);
      if (r.w != target->w || r.h != target->h) SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
      SDL_Rect dst{r.x, r.y, r.w, r.h};
      SDL_BlitScaled(frame_surface_, nullptr, target, &dst);
    }
    return true;
  }

  // The window's surface in the system's own frame buffer (shared memory on
  // X11). Left to itself SDL may back window surfaces with an OpenGL texture,
  // which on a machine without a GPU means a software GL rasterizer redrawing
  // the whole window every frame (several times the cost of the copy). The
  // choice is made when the surface is made, so the hint is set only around
  // that call; an explicit setting in the environment still wins.
  SDL_Surface* WindowSurface() {
    const char* before = SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
    const std::string saved = before ? before : "";
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (before)
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, saved.c_str());
    else
      SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
    return surface;
  }

  static int64_t Snap(float v) {
    const float c = std::clamp(v, -kCoordLimit, kCoordLimit);
    return static_cast<int64_t>(std::floor(static_cast<double>(c) * kSub + 0.5));
  }
  static int64_t ToFixed(double v) {
    if (!(v == v)) return 0;
    return static_cast<int64_t>(std::floor(std::clamp(v, -kMaxTexCoord, kMaxTexCoord)));
  }

  static Modulate MakeModulate(const Command& c) {
    Modulate m;
    m.r = c.r, m.g = c.g, m.b = c.b, m.a = c.a;
#ifdef THORNWICK_SOFT_SSE2
    m.lanes = _mm_set_epi16(static_cast<short>(m.a), static_cast<short>(m.r),
                            static_cast<short>(m.g), static_cast<short>(m.b),
                            static_cast<short>(m.a), static_cast<short>(m.r),
                            static_cast<short>(m.g), static_cast<short>(m.b));
#endif
    return m;
  }

  void ForgetFrames() {
    frame_.clear();
    frame_.shrink_to_fit();
    kept_.clear();
    kept_.shrink_to_fit();
    drawn_ = matched_ = 0;
    keeping_ = frame_from_clear_ = false;
  }

  // Brings the buffer up to the frame drawn so far. While the frame matches
  // the kept one, nothing is drawn; when it has become the kept frame whole,
  // the buffer already holds it. A frame that is still the start of the kept
  // one is drawn only when the picture is wanted now (final: present, grab),
  // as it may yet turn out the same. Otherwise the frame is drawn: from its
  // clear when it left the kept one, or on from the kept one when it goes
  // beyond it.
  void Rasterize(bool final) {
    if (!open_) {
      ForgetFrames();
      return;
    }
    if (final && frame_from_clear_ && !frame_counted_) {
      frame_counted_ = true;
      ++(keeping_ && SameAsKept() ? g_frames_kept : g_frames_drawn);
    }
    if (keeping_) {
      if (SameAsKept()) return;  // the same picture
      if (matched_ == frame_.size() && !final) return;  // the same so far
      keeping_ = false;
      drawn_ = matched_ == kept_.size() ? matched_ : 0;
    }
    if (drawn_ < frame_.size()) {
      RasterizeRange(drawn_, frame_.size());
      drawn_ = frame_.size();
      window_current_ = false;
    }
    // A frame too long to keep: what is drawn is let go.
    if (frame_.size() >= kMaxQueued) {
      frame_.clear();
      drawn_ = 0;
      frame_from_clear_ = false;
    }
  }

  // Whether the frame so far is the kept frame whole (matching on from where
  // the last call stopped).
  bool SameAsKept() {
    while (matched_ < frame_.size() && matched_ < kept_.size() &&
           SameCommand(frame_[matched_], kept_[matched_]))
      ++matched_;
    return matched_ == frame_.size() && matched_ == kept_.size();
  }

  // Rasterizes frame_[first, last), band by band over the pool's threads.
  void RasterizeRange(size_t first, size_t last) {
    int threads = g_raster_threads.load(std::memory_order_relaxed);
    if (threads <= 0) threads = CoreCount();
    if (!pool_ || pool_->Threads() != threads) pool_ = std::make_unique<BandPool>(threads);
    int bands = g_raster_bands.load(std::memory_order_relaxed);
    if (bands <= 0) bands = threads == 1 ? 1 : threads * 4;
    bands = std::clamp(bands, 1, std::max(1, height_ / kMinBandRows));
    const int rows = (height_ + bands - 1) / bands;
    bands = (height_ + rows - 1) / rows;
    pool_->Run(bands, [this, rows, first, last](int band) {
      RasterBand(band * rows, std::min(height_, (band + 1) * rows), first, last);
    });
  }

  // Rows [y0, y1) of frame_[first, last), in order.
  void RasterBand(int y0, int y1, size_t first, size_t last) {
    for (size_t i = first; i < last; ++i) {
      const Command& c = frame_[i];
      if (c.row1 <= y0 || c.row0 >= y1) continue;
      if (c.is_clear) {
        std::fill(buffer_.data() + static_cast<size_t>(y0) * width_,
                  buffer_.data() + static_cast<size_t>(y1) * width_, c.clear);
        continue;
      }
      Rect clip = c.clip;
      clip.y0 = std::max(clip.y0, y0);
      clip.y1 = std::min(clip.y1, y1);
      QuadCoverage cov;
      if (!cov.Setup(c.fx, c.fy, clip)) continue;
      Prefetch(cov);
      const Modulate m = MakeModulate(c);
      if (c.tex)
        Dispatch(cov, *c.tex, c.ts, m, c.mod, c.blend, c.filtered);
      else
        RunFlat(cov, m, c.blend);
    }
  }

  // Asks for every back buffer row the quad touches before drawing it:
  // sprites land at random places, so their rows are rarely in cache and the
  // hardware cannot guess them; asking for all at once overlaps the misses.
  void Prefetch(const QuadCoverage& cov) const {
#ifdef THORNWICK_SOFT_SSE2
    const int x0 = cov.col0(), x1 = std::max(cov.col0(), cov.col1() - 1);
    for (int j = cov.row0(); j < cov.row1(); ++j) {
      const uint32_t* row = buffer_.data() + static_cast<size_t>(j) * width_;
      _mm_prefetch(reinterpret_cast<const char*>(row + x0), _MM_HINT_T0);
      _mm_prefetch(reinterpret_cast<const char*>(row + x1), _MM_HINT_T0);
    }
#endif
  }

  template <int Mode, bool Mod, class Sampler>
  void Rows(QuadCoverage& cov, Sampler proto, const TexStep* ts, const Modulate& m) {
    uint32_t* const pixels = buffer_.data();
    for (int j = cov.row0(); j < cov.row1(); ++j) {
      int i0, i1;
      cov.Span(i0, i1);
      if (i0 >= i1) continue;
      Sampler s = proto;
      if constexpr (!std::is_same_v<Sampler, FlatSampler>) {
        s.tx = ts->u_ref + (i0 - ts->i_ref) * ts->gx_u + (j - ts->j_ref) * ts->gy_u;
        s.ty = ts->v_ref + (i0 - ts->i_ref) * ts->gx_v + (j - ts->j_ref) * ts->gy_v;
      }
      RunSpan<Mode, Mod>(pixels + static_cast<size_t>(j) * width_ + i0, i1 - i0, s, m);
    }
  }

  // Nearest sampling: spans whose first and last positions are inside the
  // texture take the unclamped loop (positions are linear along a span).
  template <int Mode, bool Mod>
  void RowsNearest(QuadCoverage& cov, const TexData& tex, const TexStep& ts, const Modulate& m) {
    const int64_t wlim = int64_t{tex.width} << 32, hlim = int64_t{tex.height} << 32;
    uint32_t* const pixels = buffer_.data();
    for (int j = cov.row0(); j < cov.row1(); ++j) {
      int i0, i1;
      cov.Span(i0, i1);
      if (i0 >= i1) continue;
      const int64_t tx = ts.u_ref + (i0 - ts.i_ref) * ts.gx_u + (j - ts.j_ref) * ts.gy_u;
      const int64_t ty = ts.v_ref + (i0 - ts.i_ref) * ts.gx_v + (j - ts.j_ref) * ts.gy_v;
      const int64_t ex = tx + (i1 - i0 - 1) * ts.gx_u, ey = ty + (i1 - i0 - 1) * ts.gx_v;
      uint32_t* dst = pixels + static_cast<size_t>(j) * width_ + i0;
      if (tx >= 0 && tx < wlim && ex >= 0 && ex < wlim && ty >= 0 && ty < hlim && ey >= 0 &&
          ey < hlim) {
        NearestSampler s{tex.texels.data(), tex.width, tx, ty, ts.gx_u, ts.gx_v};
        RunSpan<Mode, Mod>(dst, i1 - i0, s, m);
      } else {
        NearestClampSampler s{tex.texels.data(), tex.width, tx, ty, ts.gx_u, ts.gx_v,
                              tex.width - 1, tex.height - 1};
        RunSpan<Mode, Mod>(dst, i1 - i0, s, m);
      }
    }
  }

  template <int Mode, bool Mod>
  void Textured(QuadCoverage& cov, const TexData& tex, const TexStep& ts, const Modulate& m,
                bool filtered) {
    if (filtered) {
#ifdef THORNWICK_SOFT_AVX2
      if (g_wide_simd.load(std::memory_order_relaxed) && HaveAvx2()) {
        if (tex.alpha.empty())
          RowsBilinear8<Mode, Mod, false>(cov, tex, ts, m, buffer_.data(), width_);
        else
          RowsBilinear8<Mode, Mod, true>(cov, tex, ts, m, buffer_.data(), width_);
        return;
      }
#endif
      BilinearSampler proto{tex.texels.data(), tex.width, 0, 0, ts.gx_u, ts.gx_v,
                            tex.width - 1, tex.height - 1};
      Rows<Mode, Mod>(cov, proto, &ts, m);
    } else {
      RowsNearest<Mode, Mod>(cov, tex, ts, m);
    }
  }

  template <int Mode>
  void TexturedMode(QuadCoverage& cov, const TexData& tex, const TexStep& ts, const Modulate& m,
                    bool mod, bool filtered) {
    if (mod)
      Textured<Mode, true>(cov, tex, ts, m, filtered);
    else
      Textured<Mode, false>(cov, tex, ts, m, filtered);
  }

  void Dispatch(QuadCoverage& cov, const TexData& tex, const TexStep& ts, const Modulate& m,
                bool mod, int blend, bool filtered) {
    switch (blend) {
      case kBlendMask: TexturedMode<kBlendMask>(cov, tex, ts, m, mod, filtered); break;
      case kBlendAlpha: TexturedMode<kBlendAlpha>(cov, tex, ts, m, mod, filtered); break;
      case kBlendAdditive: TexturedMode<kBlendAdditive>(cov, tex, ts, m, mod, filtered); break;
      case kBlendMultiply: TexturedMode<kBlendMultiply>(cov, tex, ts, m, mod, filtered); break;
      default: TexturedMode<kBlendSolid>(cov, tex, ts, m, mod, filtered); break;
    }
  }

  void RunFlat(QuadCoverage& cov, const Modulate& m, int blend) {
    const FlatSampler s;
    switch (blend) {
      case kBlendMask: Rows<kBlendMask, true>(cov, s, nullptr, m); break;
      case kBlendAlpha: Rows<kBlendAlpha, true>(cov, s, nullptr, m); break;
      case kBlendAdditive: Rows<kBlendAdditive, true>(cov, s, nullptr, m); break;
      case kBlendMultiply: Rows<kBlendMultiply, true>(cov, s, nullptr, m); break;
      default: Rows<kBlendSolid, true>(cov, s, nullptr, m); break;
    }
  }

  bool open_ = false;
  int width_ = 0, height_ = 0;   // display pixels
  std::vector<uint32_t> buffer_;  // 0xAARRGGBB, alpha always 255
  Rect viewport_{0, 0, 0, 0};
  // The frame: every command since its clear (or since the last one let
  // go); frame_[0, drawn_) are in the buffer unless keeping_.
  std::vector<Command> frame_;
  size_t drawn_ = 0;
  bool frame_from_clear_ = false;  // frame_ begins with the frame's clear
  // The commands whose picture the buffer holds, from a clear (empty: not
  // known). While keeping_, the buffer holds kept_'s picture, nothing of the
  // frame is drawn, and frame_[0, matched_) equals kept_[0, matched_).
  std::vector<Command> kept_;
  bool keeping_ = false;
  size_t matched_ = 0;
  bool frame_counted_ = false;  // the frame is counted as drawn or kept
  std::unique_ptr<BandPool> pool_;
  SDL_Window* window_ = nullptr;
  SDL_Surface* frame_surface_ = nullptr;  // wraps buffer_ for presenting
  bool window_current_ = false;  // the window's surface holds the buffer's picture
};

}  // namespace

std::unique_ptr<TRenderDriver> MakeSoftwareDriver() { return std::make_unique<SoftwareDriver>(); }

SoftwareFrameCounts SoftwareRasterFrames() {
  SoftwareFrameCounts c;
  c.drawn = g_frames_drawn.load();
  c.kept = g_frames_kept.load();
  return c;
}

void KeepSoftwareFrames(bool on) { g_keep_frames.store(on, std::memory_order_relaxed); }

void ConfigureSoftwareRaster(int threads, int bands, bool wide_simd) {
  g_raster_threads.store(std::max(threads, 0), std::memory_order_relaxed);
  g_raster_bands.store(std::max(bands, 0), std::memory_order_relaxed);
#ifdef THORNWICK_SOFT_AVX2
  g_wide_simd.store(wide_simd, std::memory_order_relaxed);
#endif
}

bool SoftwareRasterHasWideSimd() {
#ifdef THORNWICK_SOFT_AVX2
  return HaveAvx2();
#else
  return false;
#endif
}

}  // namespace media
