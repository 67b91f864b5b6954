// Synthesised sound assets: the start-up jingle ("Common/open.ogg"), the
// numbered effects of the game folder, the music samples and a song file.
// Everything is made from oscillators, FM pairs, plucked strings and a
// little filtered noise for the drums; every sound is levelled to the same
// loudness and faded at its ends so that it never clicks. Deterministic:
// fixed noise seeds, no clock.
#include "tools/assetgen/sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

#include "media/sound/audio.h"
#include "media/platform/files.h"
#include "tools/assetgen/assetgen.h"
#include "tools/assetgen/canvas.h"
#include "tools/sound_encode.h"

namespace assetgen {

namespace {

constexpr int kRate = 44100;  // frames per second of every generated sound
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;
constexpr double kNyquistGuard = 18000;  // Hz: partials above this are left out

using Wave = std::vector<float>;
using Curve = std::function<double(double)>;  // a value over time (seconds)

// ---- Building blocks -------------------------------------------------------

// Noise with a fixed seed, so every build writes the same bytes.
struct Noise {
  uint32_t state;
  explicit Noise(uint32_t seed) : state(seed) {}
  double Next() {
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 8) / 8388608.0 - 1.0;
  }
};

size_t Frames(double seconds) { return static_cast<size_t>(seconds * kRate); }
double Midi(double note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }
double Decay(double t, double tau) { return std::exp(-t / tau); }
double Attack(double t, double a) { return t >= a ? 1.0 : t / a; }

// A pitched voice: partials of amplitude harmonics[k] at (k+1) x frequency.
Wave Partials(double seconds, const Curve& hz, const Curve& amp, const std::vector<double>& harmonics) {
  Wave w(Frames(seconds));
  double phase = 0;
  for (size_t i = 0; i < w.size(); ++i) {
    const double t = static_cast<double>(i) / kRate, f = hz(t);
    double s = 0;
    for (size_t k = 0; k < harmonics.size(); ++k)
      if (f * (k + 1) < kNyquistGuard) s += harmonics[k] * std::sin(phase * (k + 1));
    w[i] = static_cast<float>(amp(t) * s);
    phase = std::fmod(phase + kTwoPi * f / kRate, kTwoPi);
  }
  return w;
}

Wave Sine(double seconds, const Curve& hz, const Curve& amp) { return Partials(seconds, hz, amp, {1.0}); }

// Two-operator FM: a modulator at ratio x carrier, depth index(t).
Wave Fm(double seconds, const Curve& hz, double ratio, const Curve& index, const Curve& amp) {
  Wave w(Frames(seconds));
  double pc = 0, pm = 0;
  for (size_t i = 0; i < w.size(); ++i) {
    const double t = static_cast<double>(i) / kRate, f = hz(t);
    w[i] = static_cast<float>(amp(t) * std::sin(pc + index(t) * std::sin(pm)));
    pc = std::fmod(pc + kTwoPi * f / kRate, kTwoPi);
    pm = std::fmod(pm + kTwoPi * f * ratio / kRate, kTwoPi);
  }
  return w;
}

// Filtered noise: one-pole low-pass then high-pass, for drum skins and hats.
Wave Hiss(double seconds, double low_hz, double high_hz, const Curve& amp, uint32_t seed) {
  Wave w(Frames(seconds));
  Noise n(seed);
  const double a_lp = 1 - std::exp(-kTwoPi * low_hz / kRate);
  const double a_hp = std::exp(-kTwoPi * high_hz / kRate);
  double lp = 0, hp_in = 0, hp = 0;
  for (size_t i = 0; i < w.size(); ++i) {
    lp += a_lp * (n.Next() - lp);
    hp = a_hp * (hp + lp - hp_in);
    hp_in = lp;
    w[i] = static_cast<float>(amp(static_cast<double>(i) / kRate) * hp);
  }
  return w;
}

// A plucked string (Karplus-Strong): a short burst circulating in a damped
// delay line settles into a clean, decaying tone.
Wave Pluck(double seconds, double hz, double damping, double brightness, uint32_t seed) {
  Wave w(Frames(seconds));
  const double period = kRate / hz;
  const size_t n = static_cast<size_t>(period);
  const double frac = period - n;  // the fraction, by an all-pass in the loop
  const double ap = (1 - frac) / (1 + frac);
  std::vector<double> line(n);
  Noise noise(seed);
  double smooth = 0;
  for (auto& v : line) {  // the excitation: noise softened by brightness
    smooth += brightness * (noise.Next() - smooth);
    v = smooth;
  }
  double mean = 0;
  for (double v : line) mean += v;
  mean /= n;
  for (auto& v : line) v -= mean;  // no offset to thump at the start
  size_t at = 0;
  double prev = 0, ap_x = 0, ap_y = 0;
  for (size_t i = 0; i < w.size(); ++i) {
    const double cur = line[at];
    const double avg = damping * 0.5 * (cur + prev);
    prev = cur;
    const double y = ap * avg + ap_x - ap * ap_y;
    ap_x = avg;
    ap_y = y;
    line[at] = y;
    at = (at + 1) % n;
    w[i] = static_cast<float>(cur);
  }
  return w;
}

void LowPass(Wave& w, double hz) {
  const double a = 1 - std::exp(-kTwoPi * hz / kRate);
  double y = 0;
  for (auto& s : w) s = static_cast<float>(y += a * (s - y));
}

void Add(Wave& dst, const Wave& src, double at_seconds = 0, double gain = 1) {
  const size_t at = Frames(at_seconds);
  if (dst.size() < at + src.size()) dst.resize(at + src.size(), 0.0f);
  for (size_t i = 0; i < src.size(); ++i) dst[at + i] += static_cast<float>(gain * src[i]);
}

// Loudness of the loudest 50 ms.
double PeakRms(const Wave& w, int channels = 1) {
  const size_t win = Frames(0.05) * channels;
  double best = 0, sum = 0;
  for (size_t i = 0; i < w.size(); ++i) {
    sum += double(w[i]) * w[i];
    if (i >= win) sum -= double(w[i - win]) * w[i - win];
    best = std::max(best, sum);
  }
  return std::sqrt(best / std::min(win, std::max<size_t>(w.size(), 1)));
}

// Trims what is inaudible at the end, fades both ends (no click) and levels
// the sound: loudest 50 ms at target RMS, peaks kept below ceiling.
void Finish(Wave& w, double target_rms, int channels = 1, double ceiling = 0.89,
            double fade_in_ms = 1.0, double fade_out_ms = 8.0) {
  float peak = 0;
  for (float s : w) peak = std::max(peak, std::fabs(s));
  if (peak <= 0) throw std::runtime_error("a generated sound is silent");
  size_t end = w.size();
  while (end > 0 && std::fabs(w[end - 1]) < peak * 0.0005f) --end;  // below -66 dB
  end -= end % channels;
  w.resize(end);
  const size_t frames = w.size() / channels;
  const size_t in = std::min(frames / 4, Frames(fade_in_ms / 1000));
  const size_t out = std::min(frames / 2, Frames(fade_out_ms / 1000));
  for (size_t f = 0; f < frames; ++f) {
    double g = 1;
    if (f < in) g = 0.5 - 0.5 * std::cos(kPi * f / in);
    if (f + out >= frames) g *= 0.5 - 0.5 * std::cos(kPi * (frames - 1 - f) / std::max<size_t>(out, 1));
    for (int c = 0; c < channels; ++c) w[f * channels + c] = static_cast<float>(w[f * channels + c] * g);
  }
  double gain = target_rms / std::max(PeakRms(w, channels), 1e-9);
  peak = 0;
  for (float s : w) peak = std::max(peak, std::fabs(s));
  gain = std::min(gain, ceiling / peak);
  for (auto& s : w) s = static_cast<float>(s * gain);
}

// A small stereo room: four damped combs and two all-passes per side.
Wave Room(const Wave& mono_left, const Wave& mono_right, double tail_seconds, double wet) {
  const size_t n = std::max(mono_left.size(), mono_right.size()) + Frames(tail_seconds);
  Wave out(2 * n, 0.0f);
  const int combs[2][4] = {{1557, 1617, 1491, 1422}, {1580, 1640, 1514, 1445}};
  const int alls[2][2] = {{556, 441}, {579, 464}};
  for (int c = 0; c < 2; ++c) {
    const Wave& in = c == 0 ? mono_left : mono_right;
    std::vector<std::vector<double>> cb(4), ab(2);
    for (int k = 0; k < 4; ++k) cb[k].assign(combs[c][k], 0.0);
    for (int k = 0; k < 2; ++k) ab[k].assign(alls[c][k], 0.0);
    std::vector<size_t> ci(4, 0), ai(2, 0);
    std::vector<double> damp(4, 0.0);
    for (size_t i = 0; i < n; ++i) {
      const double x = i < in.size() ? in[i] : 0.0;
      double sum = 0;
      for (int k = 0; k < 4; ++k) {
        const double y = cb[k][ci[k]];
        damp[k] = y * 0.6 + damp[k] * 0.4;
        cb[k][ci[k]] = x * 0.015 + damp[k] * 0.82;
        ci[k] = (ci[k] + 1) % cb[k].size();
        sum += y;
      }
      for (int k = 0; k < 2; ++k) {
        const double b = ab[k][ai[k]];
        ab[k][ai[k]] = sum + b * 0.5;
        sum = b - sum;
        ai[k] = (ai[k] + 1) % ab[k].size();
      }
      out[2 * i + c] = static_cast<float>(x + wet * sum);
    }
  }
  return out;
}

// ---- Instruments ------------------------------------------------------------

// A bell-like FM note (ratio 1:2 for a round tone, higher index = brighter).
Wave Bell(double hz, double seconds, double tau, double brightness = 2.0) {
  return Fm(seconds, [=](double) { return hz; }, 2.0,
            [=](double t) { return brightness * Decay(t, tau * 0.5); },
            [=](double t) { return Attack(t, 0.003) * Decay(t, tau); });
}

// A soft electric piano: FM with a faint high "tine".
Wave Piano(double hz, double seconds) {
  Wave w = Fm(seconds, [=](double) { return hz; }, 1.0, [](double t) { return 1.6 * Decay(t, 0.25); },
              [](double t) { return Attack(t, 0.004) * Decay(t, 0.7); });
  Add(w, Fm(seconds, [=](double) { return hz; }, 7.0, [](double t) { return 0.8 * Decay(t, 0.05); },
            [](double t) { return 0.12 * Decay(t, 0.12); }));
  return w;
}

// A chiptune-flavoured square lead with a gentle vibrato after the attack.
Wave SquareLead(double hz, double seconds) {
  Wave w = Partials(seconds,
                    [=](double t) { return hz * (1 + 0.006 * std::sin(kTwoPi * 5.5 * t) * Attack(std::max(0.0, t - 0.15), 0.2)); },
                    [=](double t) { return Attack(t, 0.01) * (0.75 + 0.25 * Decay(t, 0.15)) * Decay(t, 1.6); },
                    {1, 0, 0.33, 0, 0.2, 0, 0.14, 0, 0.11, 0, 0.09});
  LowPass(w, 4500);
  return w;
}

// A breathy flute: sine and a little octave, air noise on the attack.
Wave Flute(double hz, double seconds) {
  Wave w = Partials(seconds,
                    [=](double t) { return hz * (1 + 0.005 * std::sin(kTwoPi * 5 * t) * Attack(t, 0.3)); },
                    [](double t) { return Attack(t, 0.04) * Decay(t, 2.0); }, {1, 0.25, 0.08});
  Add(w, Hiss(0.12, 3000, 800, [](double t) { return 0.08 * Decay(t, 0.03); }, 77));
  return w;
}

// A drum: a pitched skin falling from f0 to f1, plus a noise part.
Wave Drum(double seconds, double f0, double f1, double drop_tau, double tau, double noise_gain,
          double noise_lo, double noise_hi, double noise_tau, uint32_t seed) {
  Wave w = Sine(seconds, [=](double t) { return f1 + (f0 - f1) * Decay(t, drop_tau); },
                [=](double t) { return Decay(t, tau); });
  if (noise_gain > 0)
    Add(w, Hiss(seconds, noise_lo, noise_hi, [=](double t) { return noise_gain * Decay(t, noise_tau); }, seed));
  return w;
}

// A metallic hat: inharmonic square partials through a high-pass, as
// classic drum machines make them, with a touch of noise.
Wave Hat(double seconds, double tau, uint32_t seed) {
  const double ratios[] = {1.0, 1.342, 1.2312, 1.6532, 1.9523, 2.1523};
  Wave w(Frames(seconds), 0.0f);
  for (int k = 0; k < 6; ++k) {
    const double f = 320 * ratios[k];
    Add(w, Partials(seconds, [=](double) { return f; }, [](double) { return 0.15; },
                    {1, 0, 0.33, 0, 0.2, 0, 0.14, 0, 0.11, 0, 0.09, 0, 0.07}));
  }
  Add(w, Hiss(seconds, 16000, 2000, [](double) { return 0.6; }, seed));
  // High-pass by removing a low-passed copy; then the envelope.
  Wave low = w;
  LowPass(low, 6000);
  for (size_t i = 0; i < w.size(); ++i)
    w[i] = static_cast<float>((w[i] - low[i]) * Attack(i / double(kRate), 0.001) * Decay(i / double(kRate), tau));
  return w;
}

// ---- Files ------------------------------------------------------------------

void Save(const std::string& path, Wave w, double target_rms, double fade_out_ms = 8.0) {
  Finish(w, target_rms, 1, 0.89, 1.0, fade_out_ms);
  if (!media::WriteWav(path, w, 1, kRate)) throw std::runtime_error("cannot write " + path);
}

// ---- Effects of the game -----------------------------------------------------

constexpr double kEffectRms = 0.2;  // loudest 50 ms of every effect
constexpr double kMenuRms = 0.14;   // menu clicks sit below the game

void WriteEffects(const std::string& dir) {
  // 2: passing a thorn. Heard all the time: a short, round ping. The game
  // plays it at rates 0.5 to 2.5 as the combo climbs, so it sits mid-range.
  {
    Wave w = Partials(0.16, [](double t) { return Midi(79) * (1 + 0.02 * Decay(t, 0.01)); },
                      [](double t) { return Attack(t, 0.002) * Decay(t, 0.045); }, {1, 0.3, 0.08});
    Save(dir + "/002.wav", w, kEffectRms * 0.8);
  }
  // 3: the ball bouncing: a soft "bop" falling in pitch (played at rate 0.5,
  // so it lands an octave lower and twice as long).
  {
    Wave w = Partials(0.14, [](double t) { return 220 + 380 * Decay(t, 0.025); },
                      [](double t) { return Attack(t, 0.002) * Decay(t, 0.04); }, {1, 0.35, 0.1});
    Save(dir + "/003.wav", w, kEffectRms * 0.8);
  }
  // 4: super pass: a rising bell arpeggio, C E G C (also played at 0.5-2.5).
  {
    Wave w;
    const double notes[] = {72, 76, 79, 84};
    for (int i = 0; i < 4; ++i) Add(w, Bell(Midi(notes[i]), 0.45, 0.16, 1.6), i * 0.055, 0.8 - 0.1 * i);
    Save(dir + "/004.wav", w, kEffectRms);
  }
  // 5: crash: a heavy thud, a crunch and a falling groan.
  {
    Wave w = Drum(0.7, 140, 42, 0.06, 0.22, 0, 0, 0, 1, 0);
    Add(w, Hiss(0.5, 3500, 200, [](double t) { return 0.9 * Attack(t, 0.002) * Decay(t, 0.09); }, 5));
    Add(w, Partials(0.6, [](double t) { return 90 + 520 * Decay(t, 0.12); },
                    [](double t) { return 0.45 * Attack(t, 0.005) * Decay(t, 0.18); },
                    {1, 0.5, 0.33, 0.25, 0.2}));
    LowPass(w, 5000);
    Save(dir + "/005.wav", w, kEffectRms);
  }
  // 6: crash, the other one: a metallic clang with a long ring-out.
  {
    Wave w = Fm(1.1, [](double) { return 196.0; }, 1.414, [](double t) { return 4.0 * Decay(t, 0.2); },
                [](double t) { return Attack(t, 0.002) * Decay(t, 0.3); });
    Add(w, Drum(0.5, 120, 45, 0.05, 0.15, 0.6, 2500, 150, 0.07, 6));
    Add(w, Fm(1.1, [](double) { return 523.0; }, 2.76, [](double t) { return 2.0 * Decay(t, 0.1); },
              [](double t) { return 0.3 * Decay(t, 0.25); }));
    LowPass(w, 7000);
    Save(dir + "/006.wav", w, kEffectRms);
  }
  // 7: fire: a laser "pew" sweeping down.
  {
    Wave w = Partials(0.22, [](double t) { return 260 + 1400 * Decay(t, 0.045); },
                      [](double t) { return Attack(t, 0.002) * Decay(t, 0.07); },
                      {1, 0, 0.3, 0, 0.15, 0, 0.08});
    LowPass(w, 6000);
    Save(dir + "/007.wav", w, kEffectRms * 0.9);
  }
  // 8: a thorn shot to pieces: a crisp pop and glassy fragments.
  {
    Wave w = Hiss(0.12, 6000, 900, [](double t) { return Attack(t, 0.001) * Decay(t, 0.02); }, 8);
    const double shards[] = {2093, 2637, 3136, 2349};
    for (int i = 0; i < 4; ++i) Add(w, Bell(shards[i], 0.3, 0.06, 3.0), 0.02 + 0.03 * i, 0.35);
    Add(w, Sine(0.12, [](double t) { return 180 + 300 * Decay(t, 0.02); },
                [](double t) { return 0.7 * Decay(t, 0.03); }));
    Save(dir + "/008.wav", w, kEffectRms);
  }
  // 9: no shot ready: a dull two-tone "nuh-uh".
  {
    Wave w;
    const double tones[] = {196, 147};
    for (int i = 0; i < 2; ++i)
      Add(w, Partials(0.11, [=](double) { return tones[i]; },
                      [](double t) { return Attack(t, 0.004) * Decay(t, 0.06); }, {1, 0, 0.3, 0, 0.15}),
          i * 0.1);
    LowPass(w, 1800);
    Save(dir + "/009.wav", w, kEffectRms * 0.85);
  }
  // 10: shot charged: a rising sweep that lands on a bright chime.
  {
    Wave w = Partials(0.22, [](double t) { return 400 * std::pow(3.0, t / 0.2); },
                      [](double t) { return 0.5 * Attack(t, 0.05) * (t < 0.2 ? 1 : Decay(t - 0.2, 0.01)); },
                      {1, 0.2});
    Add(w, Bell(Midi(91), 0.6, 0.2, 2.2), 0.2);
    Add(w, Bell(Midi(96), 0.6, 0.2, 1.2), 0.2, 0.5);
    Save(dir + "/010.wav", w, kEffectRms);
  }
  // 98: menu move: a tiny wooden tick (played at rates 0.95 to 2).
  {
    Wave w = Partials(0.07, [](double) { return 1046.5; },
                      [](double t) { return Attack(t, 0.001) * Decay(t, 0.014); }, {1, 0.2});
    Save(dir + "/098.wav", w, kMenuRms);
  }
  // 99: menu select: two quick bell notes, up a fifth.
  {
    Wave w = Bell(Midi(76), 0.3, 0.09, 1.4);
    Add(w, Bell(Midi(83), 0.35, 0.11, 1.4), 0.07);
    Save(dir + "/099.wav", w, kMenuRms);
  }
}

// ---- Music samples --------------------------------------------------------------

// Melodic samples sound at their reference pitch for rate 1 (the note "q").
constexpr double kBassHz = 65.41;    // C2
constexpr double kLeadHz = 261.63;   // C4
constexpr double kAccompHz = 130.81; // C3

void WriteMusicSamples(const std::string& dir) {
  const double rms = 0.2;
  // Kit 1, acoustic flavour: 1 kick, 2 snare, 3 closed hat, 4 open hat,
  // 5 clap, 6 low tom, 7 high tom, 8 rim.
  Save(dir + "/d1-1.wav", Drum(0.4, 160, 52, 0.03, 0.12, 0.15, 4000, 1000, 0.004, 11), rms);
  Save(dir + "/d1-2.wav", Drum(0.3, 230, 180, 0.02, 0.06, 0.8, 9000, 600, 0.07, 12), rms);
  Save(dir + "/d1-3.wav", Hat(0.12, 0.025, 13), rms * 0.6);
  Save(dir + "/d1-4.wav", Hat(0.5, 0.16, 14), rms * 0.6);
  {
    Wave clap;
    for (int i = 0; i < 3; ++i)
      Add(clap, Hiss(i == 2 ? 0.25 : 0.012, 5000, 900,
                     [=](double t) { return i == 2 ? Decay(t, 0.05) : Decay(t, 0.004); }, 15 + i),
          i * 0.011);
    Save(dir + "/d1-5.wav", clap, rms * 0.8);
  }
  Save(dir + "/d1-6.wav", Drum(0.45, 130, 88, 0.05, 0.14, 0.1, 3000, 300, 0.01, 16), rms);
  Save(dir + "/d1-7.wav", Drum(0.35, 200, 140, 0.04, 0.11, 0.1, 3000, 300, 0.01, 17), rms);
  {
    Wave rim = Partials(0.1, [](double) { return 1700.0; }, [](double t) { return Decay(t, 0.012); }, {1, 0, 0.2});
    Add(rim, Hiss(0.03, 8000, 2500, [](double t) { return 0.5 * Decay(t, 0.004); }, 18));
    Save(dir + "/d1-8.wav", rim, rms * 0.7);
  }
  // Kit 2, electronic: 1 long deep kick, 2 snappy snare, 3 shaker, 4 ride,
  // 5 zap, 6 low conga, 7 high conga, 8 clave.
  Save(dir + "/d2-1.wav", Drum(0.7, 120, 48, 0.04, 0.3, 0, 0, 0, 1, 0), rms);
  Save(dir + "/d2-2.wav", Drum(0.25, 300, 210, 0.01, 0.04, 1.0, 12000, 1500, 0.05, 22), rms);
  Save(dir + "/d2-3.wav", Hiss(0.12, 11000, 4000, [](double t) { return Attack(t, 0.02) * Decay(t, 0.03); }, 23),
       rms * 0.5);
  {
    Wave ride = Fm(0.9, [](double) { return 480.0; }, 2.41, [](double t) { return 3.0 * Decay(t, 0.4); },
                   [](double t) { return Attack(t, 0.001) * Decay(t, 0.35); });
    Add(ride, Hat(0.3, 0.1, 24), 0, 0.5);
    Save(dir + "/d2-4.wav", ride, rms * 0.55);
  }
  Save(dir + "/d2-5.wav",
       Partials(0.12, [](double t) { return 200 + 1200 * Decay(t, 0.02); }, [](double t) { return Decay(t, 0.035); },
                {1, 0, 0.3}),
       rms * 0.7);
  Save(dir + "/d2-6.wav", Drum(0.3, 235, 200, 0.01, 0.09, 0.05, 3000, 500, 0.005, 26), rms * 0.8);
  Save(dir + "/d2-7.wav", Drum(0.25, 350, 300, 0.01, 0.07, 0.05, 3000, 500, 0.005, 27), rms * 0.8);
  Save(dir + "/d2-8.wav", Sine(0.08, [](double) { return 2500.0; }, [](double t) { return Decay(t, 0.012); }),
       rms * 0.6);

  // Bass: plucked string, warm synth, FM.
  constexpr double kRelease = 80;  // ms: melodic notes die away instead of stopping
  {
    Wave w = Pluck(1.2, kBassHz, 0.996, 0.25, 31);
    LowPass(w, 1800);
    Save(dir + "/bass1.wav", w, rms, kRelease);
  }
  {
    Wave w = Partials(1.0, [](double) { return kBassHz; },
                      [](double t) { return Attack(t, 0.005) * Decay(t, 0.6); },
                      {1, 0.5, 0.33, 0.25, 0.2, 0.16, 0.14, 0.12});
    LowPass(w, 700);
    Save(dir + "/bass2.wav", w, rms, kRelease);
  }
  Save(dir + "/bass3.wav",
       Fm(0.9, [](double) { return kBassHz; }, 1.0, [](double t) { return 0.5 + 2.0 * Decay(t, 0.08); },
          [](double t) { return Attack(t, 0.004) * Decay(t, 0.45); }),
       rms, kRelease);
  // Lead: square, bell, flute.
  Save(dir + "/lead1.wav", SquareLead(kLeadHz, 0.9), rms * 0.9, kRelease);
  Save(dir + "/lead2.wav", Bell(kLeadHz, 1.2, 0.45, 1.8), rms * 0.9, kRelease);
  Save(dir + "/lead3.wav", Flute(kLeadHz, 1.0), rms * 0.9, kRelease);
  // Accompaniment: electric piano and a nylon-like pluck.
  Save(dir + "/accompany1.wav", Piano(kAccompHz, 1.5), rms, kRelease);
  {
    Wave w = Pluck(1.4, kAccompHz, 0.997, 0.7, 42);
    LowPass(w, 3000);
    Save(dir + "/accompany2.wav", w, rms, kRelease);
  }
}

// A song that gives every section patterns. Chord letters set the root of
// each quarter bar; melodic letters are intervals above it (q = the root).
const char* const kThemeSong =
    "; Thornwick theme: a bright, steady groove.\r\n"
    "[DRUMS]\r\n"
    "STRETCH = RANDOM\r\n"
    "\"1 3 2 3 1 3 2 3 \"\r\n"
    "\"1 3 2 31 1 2 3 4\"\r\n"
    "\"1   2   1 1 2   \"\r\n"
    "\"3 3 3 3 3 3 3 34\"\r\n"
    "\"5   8 8 5   8 88\"\r\n"
    "\"6 7 6 7 1   5   \"\r\n"
    "\r\n"
    "[CHORDS]\r\n"
    "\"qqqqttttyyyyrrrr\"\r\n"
    "\"qqqqrrrrttttqqqq\"\r\n"
    "\"yyyyrrrrqqqqtttt\"\r\n"
    "\"qqrrqqtt\"\r\n"
    "\r\n"
    "[BASS]\r\n"
    "\"q   q   t   q   \"\r\n"
    "\"q q t t y y t t \"\r\n"
    "\"q  q  q q t  t t\"\r\n"
    "\"b   q   b   q i \"\r\n"
    "\r\n"
    "[MELODY]\r\n"
    "STRETCH = RANDOM+\r\n"
    "\"q w e t e w q   \"\r\n"
    "\"t   y t e   w q \"\r\n"
    "\"i   t   y   e   \"\r\n"
    "\"e e t t y y t   \"\r\n"
    "\"q   e   t   i   t   e   \"\r\n"
    "\r\n"
    "[ACCOMPANY]\r\n"
    "STRETCH = DOUBLE\r\n"
    "\"q e t e \"\r\n"
    "\"q t i t \"\r\n"
    "\"e t y t \"\r\n";

void WriteSong(const std::string& dir) {
  const std::string text = kThemeSong;
  if (!media::WriteFileBytes(dir + "/theme.ini", std::vector<uint8_t>(text.begin(), text.end())))
    throw std::runtime_error("cannot write " + dir + "/theme.ini");
}

// ---- The start-up jingle ----------------------------------------------------------

void WriteJingle(const std::string& path) {
  // A C major ninth spread upward in bells, over a soft chord of pianos; the
  // notes alternate sides and ring out in a small room.
  Wave left, right;
  const double arp[] = {72, 76, 79, 83, 86, 88};
  for (int i = 0; i < 6; ++i) {
    Wave b = Bell(Midi(arp[i]), 1.6, 0.5, 1.5);
    Add(i % 2 ? right : left, b, 0.12 * i, 0.55);
    Add(i % 2 ? left : right, b, 0.12 * i, 0.25);
  }
  const double pad[] = {48, 55, 64, 67};
  for (double n : pad) {
    Wave p = Piano(Midi(n), 3.2);
    Add(left, p, 0.0, 0.3);
    Add(right, p, 0.0, 0.3);
  }
  Wave sparkle = Bell(Midi(96), 1.2, 0.4, 1.0);
  Add(left, sparkle, 0.78, 0.2);
  Add(right, sparkle, 0.78, 0.2);
  Wave st = Room(left, right, 0.8, 0.9);
  Finish(st, 0.16, 2, 0.85, 2.0, 150.0);
  if (!media::WriteOgg(path, st, 2, kRate, 0.5f)) throw std::runtime_error("cannot write " + path);
}

}  // namespace

void GenerateSounds(const std::string& root) {
  const std::string common = root + "/" + kCommonDir;
  const std::string game = root + "/" + kGameDir;
  MakeDirs(common);
  MakeDirs(game + "/music");
  WriteJingle(common + "/open.ogg");
  WriteEffects(game);
  WriteMusicSamples(game + "/music");
  WriteSong(game + "/music");
}

}  // namespace assetgen
