// Sound decoding: WAV (RIFF PCM 8/16/24/32-bit and float) by hand, OGG Vorbis
// through libvorbisfile reading from memory. Everything is checked against
// the bytes actually present: a damaged file gives false, never a crash.
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>

#include "media/sound/audio.h"

namespace media {

namespace {

// Both decoders refuse sources with more channels than this, or with a rate outside
// kMinRate..kMaxRate.
constexpr int kMaxChannelsIn = 8;              // more is not a sound file we know
constexpr int kMinRate = 1000, kMaxRate = 384000;  // frames per second
// 2^28 is 268435456 frames, about 6087 seconds at 44100 Hz. Longer sources are cut to this length,
// not refused.
constexpr int64_t kMaxFrames = int64_t{1} << 28;   // ~100 minutes at 44.1 kHz

// The top byte is widened to uint32_t before the shift by 24, so it cannot overflow int. Bytes 10
// 00 00 00 give 16.
uint32_t Le32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Keeps the first two channels of a many-channel source.
int KeptChannels(int channels) { return channels >= 2 ? 2 : 1; }

}  // namespace

// resize first drops any earlier guard, so calling this twice adds only one guard. A looping
// stereo sound of 3 frames ends with 8 samples, and the last two equal the first two. Other sounds
// get zeros.
void FinishPcm(PcmData& pcm) {
  // The guard frame lets interpolation read one frame past the end.
  const size_t c = static_cast<size_t>(pcm.channels);
  pcm.samples.resize(static_cast<size_t>(pcm.frames) * c);
  for (size_t i = 0; i < c; ++i)
    pcm.samples.push_back(pcm.loop && pcm.frames > 0 ? pcm.samples[i] : 0.0f);
}

bool DecodeWav(const std::vector<uint8_t>& bytes, PcmData& out) {
  const size_t size = bytes.size();
  const uint8_t* b = bytes.data();
  if (size < 12 || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0)
    return false;
  int format = 0, channels = 0, bits = 0, block = 0;
  uint32_t rate = 0;
  bool have_fmt = false;
  const uint8_t* data = nullptr;
  size_t data_size = 0;
  size_t at = 12;
  // Each chunk has an 8-byte header: a four-byte id and a little-endian length. avail keeps reads
  // of a truncated chunk inside the vector.
  while (at + 8 <= size) {
    const uint8_t* chunk = b + at;
    const size_t len = Le32(chunk + 4);
    const size_t avail = std::min(len, size - at - 8);  // a cut-off chunk keeps what is there
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (avail < 16) return false;
      format = Le16(chunk + 8);
      channels = Le16(chunk + 10);
      rate = Le32(chunk + 12);
      block = Le16(chunk + 20);
      bits = Le16(chunk + 22);
      // The sub-format code sits 24 bytes into the fmt body, inside the 26 bytes checked.
      if (format == 0xFFFE && avail >= 26) format = Le16(chunk + 32);  // extensible: sub-format
      have_fmt = true;
    } else if (std::memcmp(chunk, "data", 4) == 0 && have_fmt && !data) {
      data = chunk + 8;
      data_size = avail;
    }
    // A declared length larger than the whole file ends the walk instead of stepping past the end.
    if (len > size) break;
    at += 8 + len + (len & 1);  // chunks are padded to even sizes
  }
  if (!have_fmt || !data) return false;
  if (channels < 1 || channels > kMaxChannelsIn || rate < kMinRate || rate > kMaxRate) return false;
  const bool pcm_int = format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
  const bool pcm_float = format == 3 && bits == 32;
  if (!pcm_int && !pcm_float) return false;
  const int bytes_per = bits / 8;
  // A block align below one frame's sample bytes is raised to that size, so 16-bit stereo with
  // block 0 becomes 4. Larger blocks stay as the stride.
  if (block < bytes_per * channels) block = bytes_per * channels;
  const int64_t frames = std::min<int64_t>(static_cast<int64_t>(data_size / block), kMaxFrames);
  if (frames <= 0) return false;

  out = PcmData{};
  out.rate = static_cast<int>(rate);
  out.channels = KeptChannels(channels);
  out.frames = static_cast<int>(frames);
  out.samples.resize(static_cast<size_t>(frames) * out.channels);
  for (int64_t f = 0; f < frames; ++f) {
    const uint8_t* fr = data + f * block;
    for (int c = 0; c < out.channels; ++c) {
      // The block stride skips channels beyond those kept, so a 6-channel file keeps channels 0
      // and 1.
      const uint8_t* s = fr + c * bytes_per;
      float v;
      if (pcm_float) {
        uint32_t u = Le32(s);
        std::memcpy(&v, &u, 4);
        if (!(v == v)) v = 0;  // not a number
        v = std::clamp(v, -1.0f, 1.0f);
      } else if (bits == 8) {
        // Byte 0 gives -1, 128 gives 0 and 255 gives 0.9921875.
        v = (s[0] - 128) / 128.0f;  // 8-bit WAV is unsigned
      } else if (bits == 16) {
        v = static_cast<int16_t>(Le16(s)) / 32768.0f;
      } else if (bits == 24) {
        // The signed shift by 8 brings the sign down from the top byte: FF FF 7F gives 8388607,
        // just under 1.
        const int32_t x = static_cast<int32_t>((s[0] << 8) | (s[1] << 16) |
                                               (static_cast<uint32_t>(s[2]) << 24)) >> 8;
        v = x / 8388608.0f;
      } else {
        v = static_cast<int32_t>(Le32(s)) / 2147483648.0f;
      }
      out.samples[static_cast<size_t>(f) * out.channels + c] = v;
    }
  }
  return true;
}

namespace {

// libvorbisfile reads through these callbacks from a byte vector.
struct MemReader {
  const std::vector<uint8_t>* bytes;
  size_t pos;
};

// This copies what is left when less is asked for and returns whole items: size 1, n 4096 with 100
// bytes left gives 100.
size_t MemRead(void* dst, size_t size, size_t n, void* src) {
  auto* r = static_cast<MemReader*>(src);
  const size_t want = size * n;
  const size_t left = r->bytes->size() - r->pos;
  const size_t got = std::min(want, left);
  std::memcpy(dst, r->bytes->data() + r->pos, got);
  r->pos += got;
  return size ? got / size : 0;
}

int MemSeek(void* src, ogg_int64_t offset, int whence) {
  auto* r = static_cast<MemReader*>(src);
  const int64_t size = static_cast<int64_t>(r->bytes->size());
  // Any whence other than SEEK_SET or SEEK_CUR counts from the end. A target outside 0..size gives
  // -1 and leaves pos as it was.
  int64_t to = whence == SEEK_SET ? offset : whence == SEEK_CUR ? r->pos + offset : size + offset;
  if (to < 0 || to > size) return -1;
  r->pos = static_cast<size_t>(to);
  return 0;
}

long MemTell(void* src) { return static_cast<long>(static_cast<MemReader*>(src)->pos); }

}  // namespace

bool DecodeOgg(const std::vector<uint8_t>& bytes, PcmData& out) {
  if (bytes.size() < 4 || std::memcmp(bytes.data(), "OggS", 4) != 0) return false;
  MemReader reader{&bytes, 0};
  // There is no close callback, because the reader lives on this stack and the bytes belong to the
  // caller.
  ov_callbacks cb{MemRead, MemSeek, nullptr, MemTell};
  OggVorbis_File vf;
  if (ov_open_callbacks(&reader, &vf, nullptr, 0, cb) != 0) return false;
  vorbis_info* info = ov_info(&vf, -1);
  if (!info || info->channels < 1 || info->channels > kMaxChannelsIn || info->rate < kMinRate ||
      info->rate > kMaxRate) {
    ov_clear(&vf);
    return false;
  }
  out = PcmData{};
  out.rate = static_cast<int>(info->rate);
  out.channels = KeptChannels(info->channels);
  int64_t frames = 0;
  int holes = 0;
  for (;;) {
    float** pcm = nullptr;
    int link = 0;
    // pcm holds one array per channel. link names the chained section the frames came from, and
    // its channel count can differ from the first section's.
    const long n = ov_read_float(&vf, &pcm, 1024, &link);
    if (n == OV_HOLE) {
      if (++holes > 64) break;  // a stream of nothing but damage
      continue;
    }
    if (n <= 0) break;  // end, or damage that cannot be read past
    const vorbis_info* li = ov_info(&vf, link);
    const int in_ch = li ? li->channels : 1;
    for (long i = 0; i < n && frames < kMaxFrames; ++i, ++frames)
      for (int c = 0; c < out.channels; ++c) {
        // A mono section feeding stereo output repeats its one channel: with in_ch 1, c 1 reads
        // pcm[0].
        float v = pcm[std::min(c, in_ch - 1)][i];
        if (!(v == v)) v = 0;
        out.samples.push_back(std::clamp(v, -1.0f, 1.0f));
      }
    if (frames >= kMaxFrames) break;
  }
  ov_clear(&vf);
  out.frames = static_cast<int>(frames);
  // out holds exactly frames * channels samples, with no guard frame, and true needs at least one
  // frame.
  return frames > 0;
}

// Data starting with OggS goes to DecodeOgg. Everything else goes to DecodeWav, which refuses
// input without a RIFF/WAVE header.
bool DecodeSound(const std::vector<uint8_t>& bytes, PcmData& out) {
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0) return DecodeOgg(bytes, out);
  return DecodeWav(bytes, out);
}

}  // namespace media
