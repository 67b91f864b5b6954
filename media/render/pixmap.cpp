// Pixel buffers and the image file formats: PNG (libpng, load and save),
// JPEG (libjpeg), BMP and TGA (our own readers). The format is recognised by
// the file's content. Every reader checks every size against the bytes it
// has and returns null for a missing, truncated or damaged file.
#include "media/render/pixmap.h"

#include <png.h>
// jpeglib.h needs size_t and FILE declared first.
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

#include "media/platform/files.h"

namespace media {

namespace {

constexpr int kMaxSide = 16384;                        // pixels
constexpr int64_t kMaxPixels = int64_t{1} << 26;       // 64 M pixels = 256 MB

bool SizeAcceptable(int64_t w, int64_t h) {
  return w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide && w * h <= kMaxPixels;
}

// Little-endian reads from a byte range; callers check the range first.
inline uint32_t U16(const uint8_t* p) { return p[0] | (uint32_t{p[1]} << 8); }
inline uint32_t U32(const uint8_t* p) {
  return p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

inline void Put(uint8_t* d, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  d[0] = static_cast<uint8_t>(r);
  d[1] = static_cast<uint8_t>(g);
  d[2] = static_cast<uint8_t>(b);
  d[3] = static_cast<uint8_t>(a);
}

// ---- PNG ----------------------------------------------------------------------
// Whether the chunk list runs whole up to its end chunk (libpng stops
// reading once it has the pixels, so a file cut after them would pass); adds
// up the compressed pixel data on the way.
bool PngComplete(const uint8_t* data, size_t size, uint64_t& idat_bytes) {
  size_t at = 8;
  idat_bytes = 0;
  while (at + 12 <= size) {
    const size_t length = (size_t{data[at]} << 24) | (size_t{data[at + 1]} << 16) |
                          (size_t{data[at + 2]} << 8) | data[at + 3];
    if (length > size - at - 12) return false;
    if (std::memcmp(data + at + 4, "IEND", 4) == 0) return true;
    if (std::memcmp(data + at + 4, "IDAT", 4) == 0) idat_bytes += length;
    at += 12 + length;
  }
  return false;
}

// Whether the compressed data can hold the picture the header describes:
// deflate packs at most 1032 bytes into one, so a few bytes claiming a huge
// picture are refused before its buffer is made. The header's bit depth and
// colour type (bytes 24 and 25, after the signature and the chunk's length
// and name) give the bits per pixel.
bool PngDataCanFill(const uint8_t* data, uint64_t idat_bytes, uint64_t w, uint64_t h) {
  static const uint64_t kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
  const uint64_t depth = data[24], type = data[25];
  const uint64_t bits = depth * (type < 7 ? kChannels[type] : 0);
  const uint64_t raw_bytes = (w * h * bits + 7) / 8;
  return raw_bytes <= (idat_bytes + 1) * 1032;
}

PixmapPtr DecodePNG(const uint8_t* data, size_t size) {
  uint64_t idat_bytes = 0;
  if (!PngComplete(data, size, idat_bytes)) return nullptr;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) return nullptr;
  if (!SizeAcceptable(image.width, image.height) ||
      !PngDataCanFill(data, idat_bytes, image.width, image.height)) {
    png_image_free(&image);
    return nullptr;
  }
  const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;  // alpha channel or tRNS
  image.format = PNG_FORMAT_RGBA;
  auto pix = std::make_shared<TPixmap>(static_cast<int>(image.width),
                                       static_cast<int>(image.height));
  if (!png_image_finish_read(&image, nullptr, pix->pixels.data(), pix->pitch, nullptr)) {
    png_image_free(&image);
    return nullptr;
  }
  pix->has_alpha = alpha;
  return pix;
}

// libpng reports errors by longjmp; everything it touches lives in this
// struct (not in locals of the function that calls setjmp).
struct PngWriteJob {
  const TPixmap* pixmap;
  int level;
  std::vector<uint8_t>* out;
  std::vector<uint8_t> row;
};

void PngWriteData(png_structp png, png_bytep data, png_size_t length) {
  auto* job = static_cast<PngWriteJob*>(png_get_io_ptr(png));
  job->out->insert(job->out->end(), data, data + length);
}
void PngFlush(png_structp) {}
void PngWarning(png_structp, png_const_charp) {}

bool RunPngWrite(png_structp png, png_infop info, PngWriteJob* job) {
  if (setjmp(png_jmpbuf(png))) return false;
  const TPixmap& p = *job->pixmap;
  const bool rgba = p.has_alpha;
  png_set_write_fn(png, job, PngWriteData, PngFlush);
  png_set_compression_level(png, job->level);
  if (job->level == 0) png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_IHDR(png, info, static_cast<png_uint_32>(p.width), static_cast<png_uint_32>(p.height), 8,
               rgba ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_write_info(png, info);
  job->row.resize(static_cast<size_t>(p.width) * 4);
  for (int y = 0; y < p.height; ++y) {
    const uint8_t* src = p.Row(y);
    if (rgba) {
      std::memcpy(job->row.data(), src, static_cast<size_t>(p.width) * 4);
    } else {
      for (int x = 0; x < p.width; ++x) std::memcpy(&job->row[x * 3], src + x * 4, 3);
    }
    png_write_row(png, job->row.data());
  }
  png_write_end(png, info);
  return true;
}

// ---- JPEG ---------------------------------------------------------------------
struct JpegErrors {
  jpeg_error_mgr mgr;  // first, so the library's pointer is ours
  jmp_buf jump;
};

void JpegErrorExit(j_common_ptr cinfo) {
  longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1);
}

// Warnings that mean the data is damaged or cut short (the library would
// otherwise fill the rest with grey and report success).
void JpegMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;  // trace messages
  switch (cinfo->err->msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_MUST_RESYNC:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_PROGRESSION:
      JpegErrorExit(cinfo);
      break;
    default:
      break;
  }
}

struct JpegJob {
  const uint8_t* data;
  size_t size;
  PixmapPtr result;
  std::vector<uint8_t> row;
};

bool RunJpegRead(jpeg_decompress_struct* cinfo, JpegErrors* errors, JpegJob* job) {
  if (setjmp(errors->jump)) return false;
  jpeg_create_decompress(cinfo);
  jpeg_mem_src(cinfo, const_cast<unsigned char*>(job->data), static_cast<unsigned long>(job->size));
  if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK) return false;
  const bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
  cinfo->out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_start_decompress(cinfo);
  const int w = static_cast<int>(cinfo->output_width), h = static_cast<int>(cinfo->output_height);
  const int comps = cinfo->output_components;
  if (!SizeAcceptable(w, h) || comps != (cmyk ? 4 : 3)) return false;
  job->row.resize(static_cast<size_t>(w) * comps);
  while (cinfo->output_scanline < cinfo->output_height) {
    const int y = static_cast<int>(cinfo->output_scanline);
    JSAMPROW rows[1] = {job->row.data()};
    if (jpeg_read_scanlines(cinfo, rows, 1) != 1) return false;
    // The picture's buffer is made once the first row has decoded, so a few
    // bytes claiming a huge picture fail before it is.
    if (!job->result) {
      job->result = std::make_shared<TPixmap>(w, h);
      job->result->has_alpha = false;
    }
    uint8_t* d = job->result->Row(y);
    const uint8_t* s = job->row.data();
    for (int x = 0; x < w; ++x, d += 4, s += comps) {
      if (cmyk) {  // Adobe files store CMYK inverted: the values are already 255 - ink
        Put(d, (s[0] * s[3] + 127) / 255, (s[1] * s[3] + 127) / 255, (s[2] * s[3] + 127) / 255,
            255);
      } else {
        Put(d, s[0], s[1], s[2], 255);
      }
    }
  }
  jpeg_finish_decompress(cinfo);
  return true;
}

PixmapPtr DecodeJPEG(const uint8_t* data, size_t size) {
  jpeg_decompress_struct cinfo;
  std::memset(&cinfo, 0, sizeof cinfo);  // safe to destroy even if creation fails
  JpegErrors errors;
  cinfo.err = jpeg_std_error(&errors.mgr);
  errors.mgr.error_exit = JpegErrorExit;
  errors.mgr.emit_message = JpegMessage;
  JpegJob job{data, size, nullptr, {}};
  const bool ok = RunJpegRead(&cinfo, &errors, &job);
  jpeg_destroy_decompress(&cinfo);
  return ok ? job.result : nullptr;
}

// ---- BMP ----------------------------------------------------------------------
// One colour channel described by a bit mask.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  uint32_t max = 0;  // mask >> shift
  void Set(uint32_t m) {
    mask = m;
    shift = 0;
    if (m == 0) {
      max = 0;
      return;
    }
    while (((m >> shift) & 1) == 0) ++shift;
    max = m >> shift;
  }
  uint32_t Get(uint32_t v, uint32_t none) const {
    if (max == 0) return none;
    return static_cast<uint32_t>((static_cast<uint64_t>((v & mask) >> shift) * 255 + max / 2) / max);
  }
};

PixmapPtr DecodeBMP(const uint8_t* data, size_t size) {
  if (size < 26) return nullptr;
  const uint32_t offbits = U32(data + 10);
  const uint32_t hsize = U32(data + 14);
  int64_t w, h;
  uint32_t bpp, compression = 0, colors_used = 0;
  size_t palette_entry = 4;
  if (hsize == 12) {  // the old OS/2 header
    w = U16(data + 18);
    h = static_cast<int16_t>(U16(data + 20));
    bpp = U16(data + 24);
    palette_entry = 3;
  } else if (hsize >= 40 && hsize <= 1024 && size >= 14 + static_cast<size_t>(hsize)) {
    w = static_cast<int32_t>(U32(data + 18));
    h = static_cast<int32_t>(U32(data + 22));
    bpp = U16(data + 28);
    compression = U32(data + 30);
    colors_used = U32(data + 46);
  } else {
    return nullptr;
  }
  const bool top_down = h < 0;
  if (top_down) h = -h;
  if (!SizeAcceptable(w, h)) return nullptr;

  Channel r, g, b, a;
  bool alpha = false;
  size_t after_header = 14 + hsize;
  if (compression == 3 || compression == 6) {  // bit fields
    if (bpp != 16 && bpp != 32) return nullptr;
    const int nmasks = compression == 6 ? 4 : 3;
    size_t at = 14 + 40;
    if (hsize == 40) after_header += 4 * nmasks;  // masks follow the short header
    if (size < at + 4 * static_cast<size_t>(nmasks)) return nullptr;
    r.Set(U32(data + at));
    g.Set(U32(data + at + 4));
    b.Set(U32(data + at + 8));
    if (nmasks == 4 || hsize >= 56) a.Set(U32(data + at + 12));
    alpha = a.mask != 0;
  } else if (compression != 0) {
    return nullptr;  // run-length and embedded formats are not read
  } else if (bpp == 16) {
    r.Set(0x7C00), g.Set(0x03E0), b.Set(0x001F);
  }
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return nullptr;

  // Palette.
  std::vector<uint32_t> palette;
  if (bpp <= 8) {
    const size_t count = colors_used ? colors_used : (size_t{1} << bpp);
    if (count > 256 || after_header + count * palette_entry > size) return nullptr;
    palette.resize(256, 0);
    for (size_t k = 0; k < count; ++k) {
      const uint8_t* e = data + after_header + k * palette_entry;
      palette[k] = (uint32_t{e[2]} << 16) | (uint32_t{e[1]} << 8) | e[0];
    }
  }

  const size_t stride = ((static_cast<size_t>(w) * bpp + 31) / 32) * 4;
  if (offbits > size || stride * static_cast<size_t>(h) > size - offbits) return nullptr;
  auto pix = std::make_shared<TPixmap>(static_cast<int>(w), static_cast<int>(h));
  pix->has_alpha = alpha;
  for (int64_t y = 0; y < h; ++y) {
    const uint8_t* s = data + offbits + stride * static_cast<size_t>(top_down ? y : h - 1 - y);
    uint8_t* d = pix->Row(static_cast<int>(y));
    for (int64_t x = 0; x < w; ++x, d += 4) {
      switch (bpp) {
        case 1:
        case 4:
        case 8: {
          const size_t bit = static_cast<size_t>(x) * bpp;
          const uint32_t index = (s[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
          const uint32_t c = palette[index];
          Put(d, c >> 16, (c >> 8) & 255, c & 255, 255);
          break;
        }
        case 16: {
          const uint32_t v = U16(s + x * 2);
          Put(d, r.Get(v, 0), g.Get(v, 0), b.Get(v, 0), a.Get(v, 255));
          break;
        }
        case 24:
          Put(d, s[x * 3 + 2], s[x * 3 + 1], s[x * 3], 255);
          break;
        default: {
          const uint32_t v = U32(s + x * 4);
          if (compression == 0)
            Put(d, (v >> 16) & 255, (v >> 8) & 255, v & 255, 255);
          else
            Put(d, r.Get(v, 0), g.Get(v, 0), b.Get(v, 0), a.Get(v, 255));
          break;
        }
      }
    }
  }
  return pix;
}

// ---- TGA ----------------------------------------------------------------------
struct TgaHeader {
  uint32_t id_length, map_type, type, map_first, map_length, map_bits, width, height, bpp, desc;
};

TgaHeader ReadTgaHeader(const uint8_t* d) {
  return {d[0], d[1], d[2], U16(d + 3), U16(d + 5), d[7], U16(d + 12), U16(d + 14), d[16], d[17]};
}

// Whether the 18 bytes look like a TGA header (the format has no signature).
bool LooksLikeTGA(const uint8_t* data, size_t size) {
  if (size < 18) return false;
  const TgaHeader t = ReadTgaHeader(data);
  const uint32_t base = t.type & 7;
  const bool known = t.type == 1 || t.type == 2 || t.type == 3 || t.type == 9 || t.type == 10 ||
                     t.type == 11;
  if (!known || t.map_type > 1 || t.width == 0 || t.height == 0) return false;
  if (base == 1)
    return t.map_type == 1 && t.bpp == 8 &&
           (t.map_bits == 15 || t.map_bits == 16 || t.map_bits == 24 || t.map_bits == 32);
  if (base == 2) return t.bpp == 15 || t.bpp == 16 || t.bpp == 24 || t.bpp == 32;
  return t.bpp == 8;
}

// A 15/16/24/32-bit TGA colour (BGR(A) little-endian) to RGBA.
inline void TgaColor(const uint8_t* s, uint32_t bits, bool alpha, uint8_t* d) {
  if (bits == 15 || bits == 16) {
    const uint32_t v = U16(s);
    const uint32_t r5 = (v >> 10) & 31, g5 = (v >> 5) & 31, b5 = v & 31;
    Put(d, (r5 << 3) | (r5 >> 2), (g5 << 3) | (g5 >> 2), (b5 << 3) | (b5 >> 2),
        alpha ? ((v & 0x8000) ? 255 : 0) : 255);
  } else {
    Put(d, s[2], s[1], s[0], (bits == 32 && alpha) ? s[3] : 255);
  }
}

PixmapPtr DecodeTGA(const uint8_t* data, size_t size) {
  if (!LooksLikeTGA(data, size)) return nullptr;
  const TgaHeader t = ReadTgaHeader(data);
  const uint32_t base = t.type & 7;
  const bool rle = (t.type & 8) != 0;
  const uint32_t alpha_bits = t.desc & 15;
  size_t at = 18 + t.id_length;

  // Colour map (also skipped when present on true-colour images).
  std::vector<uint8_t> map;  // RGBA per entry
  bool alpha = false;
  if (t.map_type == 1) {
    const size_t entry = (t.map_bits + 7) / 8;
    if (entry == 0 || entry > 4) return nullptr;
    const size_t bytes = entry * t.map_length;
    if (at + bytes > size) return nullptr;
    if (base == 1) {
      alpha = alpha_bits > 0 && (t.map_bits == 32 || t.map_bits == 16);
      map.assign(static_cast<size_t>(t.map_first + t.map_length) * 4, 0);
      for (uint32_t k = 0; k < t.map_length; ++k)
        TgaColor(data + at + k * entry, t.map_bits, alpha, &map[(t.map_first + k) * 4]);
    }
    at += bytes;
  }
  if (base == 2) alpha = alpha_bits > 0 && (t.bpp == 32 || t.bpp == 16);
  if (!SizeAcceptable(t.width, t.height)) return nullptr;

  const size_t px_bytes = (t.bpp + 7) / 8;
  const size_t count = static_cast<size_t>(t.width) * t.height;
  // Unpack (RLE) into one buffer of raw pixels first.
  std::vector<uint8_t> raw;
  const uint8_t* src;
  if (rle) {
    // A packet (a head byte and at least one pixel) gives at most 128
    // pixels: refuse before the buffer is made when the bytes left cannot.
    if (at > size || (count + 127) / 128 * (1 + px_bytes) > size - at) return nullptr;
    raw.resize(count * px_bytes);
    size_t done = 0;
    while (done < count) {
      if (at >= size) return nullptr;
      const uint8_t head = data[at++];
      const size_t n = (head & 127) + 1;
      if (done + n > count) return nullptr;
      if (head & 128) {
        if (at + px_bytes > size) return nullptr;
        for (size_t k = 0; k < n; ++k)
          std::memcpy(&raw[(done + k) * px_bytes], data + at, px_bytes);
        at += px_bytes;
      } else {
        if (at + n * px_bytes > size) return nullptr;
        std::memcpy(&raw[done * px_bytes], data + at, n * px_bytes);
        at += n * px_bytes;
      }
      done += n;
    }
    src = raw.data();
  } else {
    if (at > size || count * px_bytes > size - at) return nullptr;
    src = data + at;
  }

  auto pix = std::make_shared<TPixmap>(static_cast<int>(t.width), static_cast<int>(t.height));
  pix->has_alpha = alpha;
  const bool top = (t.desc & 0x20) != 0, right_to_left = (t.desc & 0x10) != 0;
  for (uint32_t y = 0; y < t.height; ++y) {
    uint8_t* row = pix->Row(static_cast<int>(top ? y : t.height - 1 - y));
    for (uint32_t x = 0; x < t.width; ++x) {
      const uint8_t* s = src + (static_cast<size_t>(y) * t.width + x) * px_bytes;
      uint8_t* d = row + 4 * (right_to_left ? t.width - 1 - x : x);
      if (base == 1) {
        // Only the entries the file gives are colours; an index below the
        // map's first entry or past its last one makes the file damaged.
        const size_t index = s[0];
        if (index < t.map_first || index >= t.map_first + t.map_length) return nullptr;
        std::memcpy(d, &map[index * 4], 4);
      } else if (base == 3) {
        Put(d, s[0], s[0], s[0], 255);
      } else {
        TgaColor(s, t.bpp, alpha, d);
      }
    }
  }
  return pix;
}

}  // namespace

// ---- TPixmap ------------------------------------------------------------------
TPixmap::TPixmap(int w, int h) {
  width = std::max(w, 0);
  height = std::max(h, 0);
  pitch = width * 4;
  pixels.assign(static_cast<size_t>(pitch) * height, 0);
}

uint32_t TPixmap::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return 0;
  const uint8_t* p = Row(y) + x * 4;
  return (uint32_t{p[3]} << 24) | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
}

void TPixmap::SetPixel(int x, int y, uint32_t argb) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  Put(Row(y) + x * 4, (argb >> 16) & 255, (argb >> 8) & 255, argb & 255, argb >> 24);
}

TPixmap TPixmap::Window(int x, int y, int w, int h) const {
  if (pitch < width * 4 || pixels.size() < static_cast<size_t>(pitch) * height) return TPixmap();
  const int x0 = std::clamp(x, 0, width), y0 = std::clamp(y, 0, height);
  const int x1 = static_cast<int>(std::clamp<int64_t>(int64_t{x} + std::max(w, 0), x0, width));
  const int y1 = static_cast<int>(std::clamp<int64_t>(int64_t{y} + std::max(h, 0), y0, height));
  TPixmap out(x1 - x0, y1 - y0);
  out.has_alpha = has_alpha;
  for (int j = y0; j < y1; ++j)
    std::memcpy(out.Row(j - y0), Row(j) + x0 * 4, static_cast<size_t>(x1 - x0) * 4);
  return out;
}

// ---- Loading and saving -------------------------------------------------------
PixmapPtr LoadPixmapFromMemory(const uint8_t* data, size_t size) {
  if (!data || size < 4) return nullptr;
  if (size >= 8 && png_sig_cmp(const_cast<png_bytep>(data), 0, 8) == 0)
    return DecodePNG(data, size);
  if (data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return DecodeJPEG(data, size);
  if (data[0] == 'B' && data[1] == 'M') return DecodeBMP(data, size);
  return DecodeTGA(data, size);
}

PixmapPtr LoadPixmap(const Str& path) {
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(path, bytes)) return nullptr;
  return LoadPixmapFromMemory(bytes.data(), bytes.size());
}

bool EncodePNG(const TPixmap& pixmap, int level, std::vector<uint8_t>& out) {
  out.clear();
  if (!SizeAcceptable(pixmap.width, pixmap.height) || pixmap.pitch < pixmap.width * 4 ||
      pixmap.pixels.size() < static_cast<size_t>(pixmap.pitch) * pixmap.height)
    return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, PngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  PngWriteJob job{&pixmap, std::clamp(level, 0, 9), &out, {}};
  const bool ok = RunPngWrite(png, info, &job);
  png_destroy_write_struct(&png, &info);
  if (!ok) out.clear();
  return ok;
}

int SavePixmapPNG(const TPixmap& pixmap, const Str& path, int level) {
  std::vector<uint8_t> bytes;
  if (!EncodePNG(pixmap, level, bytes)) return 0;
  // Through a temporary file, so a failed write never leaves half a picture.
  const Str temp = path + ".tmp";
  if (!WriteFileBytes(temp, bytes)) {
    DeleteFile(temp);
    return 0;
  }
  if (!RenameFile(temp, path)) {
    DeleteFile(temp);
    return 0;
  }
  return 1;
}

}  // namespace media
