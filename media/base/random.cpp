// The random generator: state s of 31 bits, one step
// s = (s mod 44488) * 48271 - (s div 44488) * 3399, plus 2^31-1 when negative.
#include "media/base/random.h"

#include <cstdlib>

namespace media {

namespace {
int32_t g_state = kStartSeed;

int32_t Step() {
  // (s mod 44488) * 48271 is at most 2147480248, so the product fits in 32 bits without overflow.
  int32_t s = (g_state % 44488) * 48271 - (g_state / 44488) * 3399;
  if (s < 0) s += 2147483647;
  g_state = s;
  return s;
}
}  // namespace

void SeedRandom(int seed) {
  const int32_t s = seed & 0x7FFFFFFF;
  // Both 0 and 2^31-1 step to 0 and stay there, so they are replaced by kStartSeed.
  g_state = (s == 0 || s == 0x7FFFFFFF) ? kStartSeed : s;
}

void ResetRandom() { g_state = kStartSeed; }

int RandomSeedState() { return g_state; }

double RandUnit() {
  const int32_t s1 = Step();
  const int32_t s2 = Step();
  // The first step supplies the whole part and the second, scaled down by 2^27, a fraction below
  // 4; dividing by 2^29 keeps the sum below 1.
  return ((s1 & 0x1FFFFFFC) + (s2 & 0x1FFFFFF8) / 134217728.0) / 536870912.0;
}

int RandInt(int a, int b) {
  const double u = RandUnit();
  const int lo = a < b ? a : b;
  // The span is taken in 64 bits, so RandInt(INT_MIN, INT_MAX) does not overflow.
  const int64_t span = std::llabs(static_cast<int64_t>(b) - a) + 1;
  return static_cast<int>(lo + static_cast<int64_t>(u * static_cast<double>(span)));
}

double RandFloat(double a, double b) {
  const double u = RandUnit();
  const double lo = a < b ? a : b, hi = a < b ? b : a;
  return lo + u * (hi - lo);
}

}  // namespace media
