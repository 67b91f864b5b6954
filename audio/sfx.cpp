// Numbered sound effects: a fixed ring of channel slots, so a new effect
// never cuts off one of the last 235 started.
#include "audio/sfx.h"


namespace audio {

namespace {
// The effects and the channel ring; wiped by ResetSfx.
struct SfxState {
  std::array<media::SoundPtr, kSfxCount> table;
  std::array<media::ChannelPtr, kChannelSlots> channels;
  int ringPosition = kRingFirst;
};
SfxState g_sfx;
}  // namespace

std::array<media::SoundPtr, kSfxCount>& SfxTable = g_sfx.table;
std::array<media::ChannelPtr, kChannelSlots>& Channels = g_sfx.channels;
int& RingPosition = g_sfx.ringPosition;
LevelSet Levels;

void SetLevels(int master, int sound, int music) { Levels = {master, sound, music}; }

namespace {
// A value that is not at least lo becomes lo (NaN included), then one that is
// not at most hi becomes hi.
double Clamp(double v, double lo, double hi) {
  if (!(v >= lo)) v = lo;
  if (!(v <= hi)) v = hi;
  return v;
}
}  // namespace

bool LoadSfx(int n, const media::Str& path) {
  if (n < 0 || n >= kSfxCount) return false;
  SfxTable[n] = media::LoadSound(path, 0);
  return SfxTable[n] != nullptr;
}

void PlaySfx(int n, double rate, double volume, double pan) {
  if (Levels.sound <= 0) return;
  if (n < 0 || n >= kSfxCount || !SfxTable[n]) return;  // outside the table: silent
  if (++RingPosition >= kRingLast + 1) RingPosition = kRingFirst;
  volume = Clamp(volume, 0.0, 1.0);
  rate = Clamp(rate, 0.25, 4.0);
  pan = Clamp(pan, -1.0, 1.0);
  media::ChannelPtr& slot = Channels[RingPosition];
  if (slot && slot->Playing()) {
    slot->Stop();
    slot.reset();
  }
  // A slot whose channel has finished keeps and reuses it (unless its back
  // end has closed since: that channel could never sound again).
  if (slot && !slot->Alive()) slot.reset();
  if (!slot) slot = media::AllocChannel();
  if (!slot) return;  // no channel: nothing is cued, nothing left paused
  SfxTable[n]->Cue(slot);
  const double level = Levels.master * static_cast<double>(Levels.sound) / 10000.0;
  slot->SetVolume(static_cast<float>(level * volume));
  slot->SetPan(static_cast<float>(pan));
  slot->SetRate(static_cast<float>(rate));
  slot->SetPaused(0);
}

void ClearSfx() { SfxTable.fill(nullptr); }

void SetJingleChannel(media::ChannelPtr channel) { Channels[kJingleSlot] = std::move(channel); }

void ResetSfx() {
  for (auto& c : Channels)
    if (c) c->Stop();
  g_sfx = SfxState{};
}

}  // namespace audio
