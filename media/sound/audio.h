// Audio: the back ends (TAudioDriver), loaded sounds (TSound) and the voices
// that play them (TChannel). Back ends: "FreeMixer", our software mixer on the
// SDL audio device (plus "FreeMixer " + each SDL driver), and "OpenAL" when
// libopenal can be loaded at run time. Under the headless back end no device
// is touched: the FreeMixer drivers mix into a capture buffer that tests read
// (media::capture), OpenAL plays to its silent "No Output" device.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "media/base/mstring.h"

namespace media {

// ---- Sounds ------------------------------------------------------------------

// Decoded samples: interleaved float frames in [-1, 1], 1 or 2 channels.
struct PcmData {
  int rate = 44100;    // frames per second
  int channels = 1;    // 1 mono, 2 stereo
  int frames = 0;      // frames of sound (the buffer holds one more: the guard)
  bool loop = false;   // plays again from the start when it ends
  std::vector<float> samples;  // (frames + 1) * channels; the last frame is the
                               // interpolation guard (silence, or the first
                               // frame of a looping sound)
};
using PcmPtr = std::shared_ptr<const PcmData>;

// Sound flags of LoadSound.
constexpr int kSoundLoop = 1;

class TChannel;
using ChannelPtr = std::shared_ptr<TChannel>;
class TSound;

// A loaded sample. The same sound plays on the channels of any back end.
class TSound {
 public:
  TSound(PcmPtr pcm, Str name) : pcm_(std::move(pcm)), name_(std::move(name)) {}
  // Places the sound on the channel (a new one of the current driver when
  // null), paused: the caller sets volume, pan and rate, then SetPaused(0).
  // Returns the channel, or null when none could be had.
  ChannelPtr Cue(ChannelPtr channel = nullptr);
  // Places the sound and starts it at once.
  ChannelPtr Play(ChannelPtr channel = nullptr);

  const PcmPtr& pcm() const { return pcm_; }
  const Str& name() const { return name_; }  // the path it was loaded from
  double Seconds() const { return pcm_->frames / static_cast<double>(pcm_->rate); }

 private:
  PcmPtr pcm_;
  Str name_;
};
using SoundPtr = std::shared_ptr<TSound>;

// A voice. Every operation may be called from the program thread at any time
// while the back end mixes on its own thread.
class TChannel {
 public:
  virtual ~TChannel() = default;
  // Puts a sound on the channel from its start (replacing what was there).
  virtual void Place(const TSound& sound, bool paused) = 0;
  virtual void Stop() = 0;
  virtual void SetPaused(int flag) = 0;
  virtual void SetVolume(float v) = 0;  // 0-1
  virtual void SetPan(float p) = 0;     // -1 left .. 1 right
  virtual void SetDepth(float d) = 0;   // -1 front .. 1 back
  virtual void SetRate(float r) = 0;    // 1 recorded pitch, 2 an octave up
  // 1 from Cue/Play until the sound ends or is stopped (paused included).
  virtual int Playing() = 0;
  // False once the back end that made the channel has closed: it can never
  // sound again and should be replaced.
  virtual bool Alive() = 0;
};

// ---- Back ends ---------------------------------------------------------------

class TAudioDriver {
 public:
  virtual ~TAudioDriver() = default;
  virtual const Str& Name() const = 0;
  // Null when the file is missing, damaged or not WAV/OGG.
  SoundPtr LoadSound(const Str& path, int flags = 0);
  // A new free channel, or null when the back end cannot give one.
  virtual ChannelPtr AllocChannel() = 0;
};

// Names of the back ends this machine offers (at most 100), "FreeMixer" first.
std::vector<Str> AudioDriverNames();
// Both compare names without regard to case.
int AudioDriverExists(const Str& name);
// 1 when the driver started (it then replaces the current one), else 0 and
// the current driver stays. Naming the driver in use keeps it running.
int SetAudioDriver(const Str& name);
// The driver in use. When none was set, the services' default starts:
// "FreeMixer" on the system's device, or silent real-time mixing when no
// device opens (headless: the capture mixer). Never null after InitMedia.
TAudioDriver* CurrentAudioDriver();
// 1 when libopenal could be loaded and offers what the back end needs.
int OpenALPresent();

// Shorthands on the current driver.
SoundPtr LoadSound(const Str& path, int flags = 0);
ChannelPtr AllocChannel();

// Audio buffer of the device mixer, in frames (latency of a new sound is one
// buffer at most), and its rate; 0 when no device is open.
int AudioBufferFrames();
int AudioOutputRate();

// ---- Decoding ----------------------------------------------------------------

// Decode WAV (PCM 8/16/24/32-bit, float; mono or stereo) or OGG Vorbis from
// bytes, by their content. False for anything damaged or empty.
bool DecodeWav(const std::vector<uint8_t>& bytes, PcmData& out);
bool DecodeOgg(const std::vector<uint8_t>& bytes, PcmData& out);
bool DecodeSound(const std::vector<uint8_t>& bytes, PcmData& out);
// Adds the guard frame (see PcmData) once loop is decided; decoders leave
// exactly frames * channels samples.
void FinishPcm(PcmData& pcm);

// ---- Capture (headless) ------------------------------------------------------
// Under the headless back end nothing plays in real time: tests pull mixed
// audio and read what the channels were asked to play.
namespace capture {

constexpr int kRate = 44100;  // frames per second of captured audio

// Mixes the next frames of the current capture mixer: interleaved stereo.
std::vector<float> Mix(int frames);
// A fresh capture mixer: every voice gone, the release log emptied.
void Reset();

// One release of a channel (SetPaused(0) after Cue, or Play).
struct Release {
  int ms = 0;      // Millisecs() at the release
  Str sound;       // name of the sound
  float volume = 0, pan = 0, rate = 0;
};
// The newest releases (at most 65536 are kept; DroppedReleases counts the rest).
const std::vector<Release>& Releases();
long DroppedReleases();
void ClearReleases();
// Voices currently placed and not finished (paused ones included).
int ActiveVoices();

}  // namespace capture

}  // namespace media
