// Scrambling: rotate by a checksum, append it, XOR with the key, twice; the
// second pass is written as hexadecimal digits.
#include "scores/scramble.h"

#include <cstdint>

#include "media/base/mstring.h"

namespace scores {

using media::Str;

Str DefaultKey;

namespace {

inline int Code(char c) { return static_cast<unsigned char>(c); }

const Str& KeyFor(const Str& key) {
  if (!key.empty()) return key;
  if (DefaultKey.empty()) BuildDefaultKey();  // callers before start-up still get the real key
  return DefaultKey;
}

// Key character met by 1-based text position i.
inline int KeyCode(const Str& key, int64_t i) {
  return Code(key[static_cast<size_t>(i % static_cast<int64_t>(key.size()))]);
}

// Rotates s left by r (0 <= r < n): result[i] = s[(i + r) mod n], 0-based.
Str RotateLeft(const Str& s, int r) {
  return s.substr(static_cast<size_t>(r)) + s.substr(0, static_cast<size_t>(r));
}

Str SixDigits(int sum) { return media::Right("000000" + std::to_string(sum), 6); }

// Undoes RotateLeft by the checksum read back from the text. The checksum
// text may be any junk in a damaged line, so it is reduced into 0..L-1 first.
Str RotateBack(const Str& w, int sum) {
  const int len = media::Len(w);
  int r = sum % len;
  if (r < 0) r += len;
  return RotateLeft(w, (len - r) % len);
}

}  // namespace

int Checksum(const Str& s) {
  // Kept in 64 bits: for any text shorter than millions of characters this is
  // the 32-bit sum, and for longer ones it still stays in 0..4095.
  int64_t sum = 0;
  for (size_t i = 0; i < s.size(); ++i)
    sum = (sum + static_cast<int64_t>(Code(s[i])) * static_cast<int64_t>(i + 1) * 3) % 4096;
  return static_cast<int>(sum);
}

void BuildDefaultKey() {
  const Str title = Str(GameWord) + " " + GameTitle;
  const Str tag = Tagline;
  const int w = WeekNumber;
  const int lt = media::Len(title), lg = media::Len(tag);
  Str key;
  for (int i = 1; i <= lt + lg; ++i) {
    int c = Code(title[static_cast<size_t>(i % lt)]);
    c = (c + w + 7 * i) % 76 + 32;
    c = (c + w + 5 * i) % 75 + 31;
    key.push_back(static_cast<char>(c));
    int d = Code(tag[static_cast<size_t>(i % lg)]);
    d = (d + w + 3 * i) % 74 + 34;
    d = (d + w + 11 * i) % 71 + 36;
    key.push_back(static_cast<char>(d));
  }
  DefaultKey = key;
}

Str Scramble(const Str& text, const Str& keyArg) {
  if (text.empty()) return Str();  // nothing to rotate by; nothing to hide
  const Str& key = KeyFor(keyArg);
  const int n = media::Len(text);

  const int sum1 = Checksum(text);
  Str s = RotateLeft(text, sum1 % n) + SixDigits(sum1);
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>(Code(s[i]) ^ KeyCode(key, i + 1));

  const int sum2 = Checksum(s);
  s = RotateLeft(s, sum2 % media::Len(s)) + SixDigits(sum2);

  static const char digits[] = "0123456789ABCDEF";
  Str out;
  out.reserve(s.size() * 2);
  for (size_t i = 0; i < s.size(); ++i) {
    const int v = (Code(s[i]) ^ KeyCode(key, i + 1)) & 0xFF;
    out.push_back(digits[v >> 4]);
    out.push_back(digits[v & 15]);
  }
  return out;
}

Str Unscramble(const Str& text, const Str& keyArg) {
  // One character and two six-digit checksums need 13 bytes, 26 digits.
  // Anything shorter cannot be a scrambled text.
  if (text.size() / 2 < 13) return "XXX";
  const Str& key = KeyFor(keyArg);

  Str w(text.size() / 2, '\0');
  for (size_t i = 0; i < w.size(); ++i) {
    const int h = HexToInt(text.substr(2 * i, 2));
    w[i] = static_cast<char>((h ^ KeyCode(key, i + 1)) & 0xFF);
  }
  const int sum2 = media::ToInt(media::Right(w, 6));
  const Str v = RotateBack(w.substr(0, w.size() - 6), sum2);
  if (Checksum(v) != sum2) return "XXX";

  Str u = v;
  for (size_t i = 0; i < u.size(); ++i) u[i] = static_cast<char>(Code(u[i]) ^ KeyCode(key, i + 1));
  const int sum1 = media::ToInt(media::Right(u, 6));
  const Str t = RotateBack(u.substr(0, u.size() - 6), sum1);
  if (Checksum(t) != sum1) return "XXX";
  return t;
}

int HexToInt(const Str& text) {
  uint32_t result = 0;  // wraps instead of overflowing on long junk
  for (const char c : text) {
    int digit;
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else digit = media::ToInt(Str(1, c));
    result = result * 16 + static_cast<uint32_t>(digit);
  }
  return static_cast<int>(result);
}

}  // namespace scores
