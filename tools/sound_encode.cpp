// Sound encoding for the asset generator and test fixtures: 16-bit PCM WAV,
// and OGG Vorbis through libvorbisenc (variable bit rate).
#include "tools/sound_encode.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>

#include "media/platform/files.h"

namespace media {

namespace {

void Put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

}  // namespace

bool WriteWav(const Str& path, const std::vector<float>& samples, int channels, int rate) {
  if (channels < 1 || channels > 2 || rate <= 0) return false;
  // Counts whole frames only, so a trailing partial frame is dropped: for 5 samples in stereo, 5 /
  // 2 * 2 * 2 gives 8 bytes, and the fifth sample is never written.
  const uint32_t data_bytes = static_cast<uint32_t>(samples.size() / channels * channels * 2);
  std::vector<uint8_t> b;
  b.reserve(44 + data_bytes);
  b.insert(b.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size excludes its own eight bytes: the 44-byte header minus 8 is 36, plus the sample
  // data.
  Put32(b, 36 + data_bytes);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(b, 16);
  Put16(b, 1);  // PCM
  Put16(b, static_cast<uint16_t>(channels));
  Put32(b, static_cast<uint32_t>(rate));
  // Byte rate is rate × block align: 44100 Hz stereo gives 44100 × 2 × 2 = 176400.
  Put32(b, static_cast<uint32_t>(rate * channels * 2));
  Put16(b, static_cast<uint16_t>(channels * 2));
  Put16(b, 16);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  Put32(b, data_bytes);
  for (size_t i = 0; i < data_bytes / 2; ++i) {
    const float v = std::clamp(samples[i], -1.0f, 1.0f);
    // Round to nearest so a quiet tail really reaches zero.
    const int s = static_cast<int>(v * 32767.0f + (v >= 0 ? 0.5f : -0.5f));
    // After the clamp, s stays within -32767..32767, so the int16_t cast never wraps.
    Put16(b, static_cast<uint16_t>(static_cast<int16_t>(s)));
  }
  return WriteFileBytes(path, b);
}

bool WriteOgg(const Str& path, const std::vector<float>& samples, int channels, int rate,
              float quality) {
  if (channels < 1 || channels > 2 || rate <= 0) return false;
  vorbis_info vi;
  vorbis_info_init(&vi);
  // The quality is clamped to the range libvorbisenc accepts; on failure only vi has been set up,
  // so only it is cleared.
  if (vorbis_encode_init_vbr(&vi, channels, rate, std::clamp(quality, -0.1f, 1.0f)) != 0) {
    vorbis_info_clear(&vi);
    return false;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_comment_add_tag(&vc, "ENCODER", "Thornwick assetgen");
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 0x5468726e);  // fixed serial: the same input gives the same file

  std::vector<uint8_t> file;
  auto put_page = [&](const ogg_page& og) {
    file.insert(file.end(), og.header, og.header + og.header_len);
    file.insert(file.end(), og.body, og.body + og.body_len);
  };
  ogg_packet header, header_comm, header_code;
  vorbis_analysis_headerout(&vd, &vc, &header, &header_comm, &header_code);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &header_comm);
  ogg_stream_packetin(&os, &header_code);
  ogg_page og;
  while (ogg_stream_flush(&os, &og) != 0) put_page(og);

  const size_t frames = samples.size() / channels;
  size_t at = 0;
  bool eos = false;
  while (!eos) {
    // Feeds at most 1024 frames a pass: 2500 frames go as 1024, 1024 and 452, then a 0 chunk marks
    // the end; empty input ends on the first pass.
    const int chunk = static_cast<int>(std::min<size_t>(1024, frames - at));
    if (chunk == 0) {
      vorbis_analysis_wrote(&vd, 0);  // end of stream
    } else {
      float** buf = vorbis_analysis_buffer(&vd, chunk);
      for (int i = 0; i < chunk; ++i)
        for (int c = 0; c < channels; ++c) buf[c][i] = samples[(at + i) * channels + c];
      vorbis_analysis_wrote(&vd, chunk);
      at += chunk;
    }
    // Drains every ready block, then its packets, then any full pages, so nothing is held back
    // between chunks.
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        while (ogg_stream_pageout(&os, &og) != 0) {
          put_page(og);
          if (ogg_page_eos(&og)) eos = true;
        }
      }
    }
    // If no page flagged end of stream came out of pageout after the end was signalled, the rest
    // is flushed so the loop still ends.
    if (chunk == 0 && !eos) {
      while (ogg_stream_flush(&os, &og) != 0) put_page(og);
      eos = true;
    }
  }
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  // The file is written in one call, only after every page is built.
  return WriteFileBytes(path, file);
}

}  // namespace media
