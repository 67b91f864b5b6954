// The replay's byte form: varints, a checksum, and a reader that trusts no
// count it has not checked against the bytes that remain.
#include "scores/replay.h"

#include <cstring>

#include "scores/wire.h"

namespace scores {

namespace {

// The first four bytes of every encoded replay; DecodeReplay compares them before reading anything
// else.
constexpr char kMagic[4] = {'T', 'W', 'R', 'P'};
// Event code kinds are 0 controls, 1 quit and 2 field change; kind 3 is refused on reading.
constexpr int kEventBits = 2;  // low bits of an event code: its kind
// Frames advance 1000/60 ms each, which PredictSeed uses to turn frame gaps into milliseconds.
constexpr int kFrameMs = 1000;
constexpr int kFramesPerSecond = 60;
constexpr int kStatistics = 30;

// 32-bit FNV-1a over every byte that comes before the checksum.
uint32_t Fnv1a(std::string_view bytes) {
  uint32_t h = 2166136261u;
  for (const char c : bytes) {
    h ^= static_cast<uint8_t>(c);
    h *= 16777619u;
  }
  return h;
}

// Signed to unsigned so small magnitudes stay short as varints: 0→0, -1→1, 1→2, -2→3.
uint64_t Zigzag(int64_t v) { return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63); }
int64_t Unzigzag(uint64_t v) { return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1); }

class Writer {
 public:
  // Seven bits per byte, low bits first, with the high bit set on every byte but the last: 300 is
  // written as 0xAC 0x02.
  void Unsigned(uint64_t v) {
    while (v >= 0x80) {
      out_.push_back(static_cast<char>(0x80 | (v & 0x7F)));
      v >>= 7;
    }
    out_.push_back(static_cast<char>(v));
  }
  void Signed(int64_t v) { Unsigned(Zigzag(v)); }
  void Text(const std::string& s) {
    Unsigned(s.size());
    out_ += s;
  }
  // Little-endian, always exactly four bytes.
  void Fixed32(uint32_t v) {
    for (int i = 0; i < 4; ++i) out_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  }
  void Raw(const char* p, size_t n) { out_.append(p, n); }
  // Returned by reference so EncodeReplay can checksum the bytes and then move them out.
  std::string& bytes() { return out_; }

 private:
  std::string out_;
};

// Reads until the first fault, then keeps failing; the fault's wording is
// kept for the message.
class Reader {
 public:
  // Only a view is held, so the bytes must outlive the Reader.
  explicit Reader(std::string_view in) : in_(in) {}
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  size_t left() const { return in_.size() - at_; }
  void Fail(const std::string& why) {
    if (error_.empty()) error_ = why;
  }

  // Reads at most ten bytes; if a continuation bit is still set after that, the number counts as
  // too long.
  uint64_t Unsigned() {
    uint64_t v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      if (at_ >= in_.size()) {
        Fail("it ends too early");
        return 0;
      }
      const auto b = static_cast<uint8_t>(in_[at_++]);
      v |= static_cast<uint64_t>(b & 0x7F) << shift;
      if (!(b & 0x80)) return v;
    }
    Fail("a number in it is too long");
    return 0;
  }
  int64_t Signed() { return Unzigzag(Unsigned()); }
  // A number that must lie in [lo, hi].
  int64_t Bounded(int64_t lo, int64_t hi, const char* what) {
    const int64_t v = Signed();
    if (ok() && (v < lo || v > hi)) Fail(std::string("its ") + what + " is out of range");
    // On any fault it returns lo, so callers always get a value inside the range.
    return ok() ? v : lo;
  }
  // A count of items that each take at least minBytes, at most max.
  size_t Count(size_t max, size_t minBytes, const char* what) {
    const uint64_t n = Unsigned();
    // n > max is tested first, so the product is only formed for n ≤ max. A count that the
    // remaining bytes could not hold is refused before any resize allocates for it.
    if (ok() && (n > max || n * minBytes > left())) Fail(std::string("its count of ") + what + " is impossible");
    return ok() ? static_cast<size_t>(n) : 0;
  }
  std::string Text(size_t max, const char* what) {
    const size_t n = Count(max, 1, what);
    if (!ok()) return {};
    std::string s(in_.substr(at_, n));
    at_ += n;
    return s;
  }
  uint32_t Fixed32() {
    if (left() < 4) {
      Fail("it ends too early");
      return 0;
    }
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(in_[at_++])) << (8 * i);
    return v;
  }

 private:
  std::string_view in_;
  size_t at_ = 0;
  std::string error_;
};

constexpr int64_t kIntMin = INT32_MIN, kIntMax = INT32_MAX;

}  // namespace

int PredictSeed(int previousSeed, int previousFrame, int frame) {
  // Example: from frame 60 to frame 120 the seed grows by 60 * 1000 / 60 = 1000. The unsigned sum
  // wraps instead of overflowing.
  const int64_t ms = (static_cast<int64_t>(frame) - previousFrame) * kFrameMs / kFramesPerSecond;
  return static_cast<int>(static_cast<uint32_t>(previousSeed) + static_cast<uint32_t>(ms));
}

int SeedResidual(int seed, int predicted) {
  // SeedFromResidual(SeedResidual(s, p), p) gives s back, since both work modulo 2^32.
  return static_cast<int>(static_cast<uint32_t>(seed) - static_cast<uint32_t>(predicted));
}

int SeedFromResidual(int residual, int predicted) {
  return static_cast<int>(static_cast<uint32_t>(predicted) + static_cast<uint32_t>(residual));
}

std::string EncodeReplay(const Replay& r) {
  Writer w;
  w.Raw(kMagic, sizeof kMagic);
  // The decoder reads the format as a single raw byte, which matches this varint only while
  // kReplayFormat stays below 128.
  w.Unsigned(kReplayFormat);
  w.Text(r.version);
  w.Fixed32(r.rules);
  for (const int v : {r.fieldWidth, r.fieldHeight, r.mode, r.level, r.flags}) w.Signed(v);
  w.Unsigned(r.phases.size());
  for (const int p : r.phases) w.Signed(p);
  w.Unsigned(r.bullets.size());
  for (const ReplayBullet& b : r.bullets)
    for (const int v : {b.x, b.y, b.ygo, b.xgo}) w.Signed(v);
  w.Unsigned(static_cast<uint64_t>(r.frames));
  w.Unsigned(r.seedResiduals.size());
  for (const int s : r.seedResiduals) w.Signed(s);
  // Each event: the frames since the one before, shifted above its kind
  // (and for controls, the two control bits above that).
  w.Unsigned(r.events.size());
  int previous = 0;
  for (const ReplayEvent& e : r.events) {
    const auto delta = static_cast<uint64_t>(e.frame - previous);
    previous = e.frame;
    switch (e.kind) {
      case ReplayEvent::Kind::kControls:
        // Controls value 3 after 5 frames gives ((5 << 2 | 3) << 2) = 92; decoding takes kind 0,
        // then value 3, then delta 5.
        w.Unsigned((((delta << 2) | static_cast<uint64_t>(e.value & 3)) << kEventBits) | 0);
        break;
      case ReplayEvent::Kind::kQuit: w.Unsigned((delta << kEventBits) | 1); break;
      case ReplayEvent::Kind::kField:
        w.Unsigned((delta << kEventBits) | 2);
        w.Signed(e.width);
        w.Signed(e.height);
        break;
    }
  }
  // The record's mode, level and flags are not written; the decoder copies them from the header
  // fields.
  const Scores& s = r.record;
  w.Signed(s.Score);
  w.Signed(s.Timestamp);
  w.Signed(s.Badges);
  w.Text(s.Name);
  for (int i = 1; i <= kStatistics; ++i) w.Signed(s.Best[static_cast<size_t>(i)]);
  w.Signed(s.Quit);
  // The checksum covers everything written so far and is appended last.
  w.Fixed32(Fnv1a(w.bytes()));
  return std::move(w.bytes());
}

bool DecodeReplay(std::string_view bytes, Replay& out, std::string& error) {
  out = Replay{};
  // The size limit is checked before any other work is done on the bytes.
  if (bytes.size() > kMaxReplayBytes) {
    error = "The replay is larger than any game makes.";
    return false;
  }
  // The smallest possible input is the magic, one format byte and the four checksum bytes.
  if (bytes.size() < sizeof kMagic + 1 + 4 || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
    error = "This is not a replay.";
    return false;
  }
  const uint8_t format = static_cast<uint8_t>(bytes[sizeof kMagic]);
  if (format != kReplayFormat) {
    error = "The replay was made by another version of the game.";
    return false;
  }
  // The checksum is verified over everything before it, before any field is parsed.
  const std::string_view body = bytes.substr(0, bytes.size() - 4);
  Reader sum(bytes.substr(bytes.size() - 4));
  if (sum.Fixed32() != Fnv1a(body)) {
    error = "The replay is damaged.";
    return false;
  }

  // Reading starts after the magic and the format byte.
  Reader in(body.substr(sizeof kMagic + 1));
  Replay r;
  r.version = in.Text(kMaxReplayVersion, "version letters");
  r.rules = in.Fixed32();
  r.fieldWidth = static_cast<int>(in.Bounded(1, 1 << 16, "play field"));
  r.fieldHeight = static_cast<int>(in.Bounded(1, 1 << 16, "play field"));
  r.mode = static_cast<int>(in.Bounded(kIntMin, kIntMax, "mode"));
  r.level = static_cast<int>(in.Bounded(kIntMin, kIntMax, "level"));
  r.flags = static_cast<int>(in.Bounded(kIntMin, kIntMax, "flags"));
  r.phases.resize(in.Count(kMaxReplayPhases, 1, "column phases"));
  for (int& p : r.phases) p = static_cast<int>(in.Bounded(kIntMin, kIntMax, "column phase"));
  // Each shot takes at least four bytes: four varints of one byte or more.
  r.bullets.resize(in.Count(kMaxReplayBullets, 4, "shots"));
  for (ReplayBullet& b : r.bullets)
    for (int* v : {&b.x, &b.y, &b.ygo, &b.xgo}) *v = static_cast<int>(in.Bounded(kIntMin, kIntMax, "shot"));
  const uint64_t frames = in.Unsigned();
  if (in.ok() && frames > static_cast<uint64_t>(kMaxReplayFrames)) in.Fail("it is longer than any game");
  r.frames = static_cast<int>(in.ok() ? frames : 0);
  // At most one seed per frame plus one, and at most three events per frame plus three below.
  r.seedResiduals.resize(in.Count(static_cast<size_t>(r.frames) + 1, 1, "clock seeds"));
  for (int& s : r.seedResiduals) s = static_cast<int>(in.Bounded(kIntMin, kIntMax, "clock seed"));
  r.events.resize(in.Count(static_cast<size_t>(r.frames) * 3 + 3, 1, "events"));
  int frame = 0;
  for (ReplayEvent& e : r.events) {
    const uint64_t code = in.Unsigned();
    const uint64_t kind = code & ((1u << kEventBits) - 1);
    uint64_t delta = code >> kEventBits;
    if (kind == 0) {
      e.kind = ReplayEvent::Kind::kControls;
      e.value = static_cast<int>(delta & 3);
      delta >>= 2;
    } else if (kind == 1) {
      e.kind = ReplayEvent::Kind::kQuit;
    } else if (kind == 2) {
      e.kind = ReplayEvent::Kind::kField;
      e.width = static_cast<int>(in.Bounded(1, 1 << 16, "play field"));
      e.height = static_cast<int>(in.Bounded(1, 1 << 16, "play field"));
    } else {
      in.Fail("it holds an unknown event");
    }
    // A delta may not carry past r.frames, so event frames never decrease and never exceed the
    // game's length.
    if (in.ok() && delta > static_cast<uint64_t>(r.frames - frame)) in.Fail("an event lies past its end");
    // Breaking leaves the remaining events at their defaults; the failure is reported by the check
    // further down.
    if (!in.ok()) break;
    frame += static_cast<int>(delta);
    e.frame = frame;
  }
  Scores& s = r.record;
  s.Score = in.Signed();
  s.Timestamp = in.Signed();
  s.Badges = static_cast<int32_t>(in.Bounded(kIntMin, kIntMax, "badges"));
  s.Name = in.Text(MaxNameLength, "name letters");
  for (int i = 1; i <= kStatistics; ++i)
    s.Best[static_cast<size_t>(i)] = static_cast<int32_t>(in.Bounded(kIntMin, kIntMax, "statistic"));
  s.Quit = static_cast<int32_t>(in.Bounded(0, 1, "quit mark"));
  s.GameMode = r.mode;
  s.Level = r.level;
  s.GameFlags = r.flags;
  // Every byte must be used: anything left over counts as damage.
  if (in.ok() && in.left() != 0) in.Fail("it has bytes after its end");
  if (!in.ok()) {
    error = "The replay is damaged: " + in.error() + ".";
    return false;
  }
  // On every failure path out stays the empty Replay assigned at the start.
  out = std::move(r);
  return true;
}

}  // namespace scores
