// Text helpers over Latin-1 byte strings with 1-based positions.
#include "media/base/mstring.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace media {

int Len(const Str& s) { return static_cast<int>(s.size()); }

Str Mid(const Str& s, int pos, int count) {
  const int len = Len(s);
  if (count < 0) count = len;  // to the end
  if (pos < 1) {
    // Example: Mid("abcdef", 0, 3) makes count 2 and pos 1, giving "ab".
    count += pos - 1;  // a start before 1 shortens the count
    pos = 1;
  }
  if (pos > len || count <= 0) return Str();
  // Clamps the count to the characters left, so Mid("abc", 2, 10) gives "bc".
  if (count > len - pos + 1) count = len - pos + 1;
  return s.substr(static_cast<size_t>(pos - 1), static_cast<size_t>(count));
}

Str Left(const Str& s, int n) {
  if (n <= 0) return Str();
  return n >= Len(s) ? s : s.substr(0, static_cast<size_t>(n));
}

Str Right(const Str& s, int n) {
  if (n <= 0) return Str();
  return n >= Len(s) ? s : s.substr(s.size() - static_cast<size_t>(n));
}

int Instr(const Str& s, const Str& sub, int start) {
  if (start < 1) start = 1;
  // A start of Len + 1 is still searched, so an empty sub can match just past the end.
  if (start > Len(s) + 1) return 0;
  const size_t p = s.find(sub, static_cast<size_t>(start - 1));
  return p == Str::npos ? 0 : static_cast<int>(p) + 1;
}

Str Replace(const Str& s, const Str& find, const Str& with) {
  // An empty find would match at the same place forever.
  if (find.empty()) return s;
  Str out;
  size_t at = 0;
  for (;;) {
    const size_t p = s.find(find, at);
    if (p == Str::npos) break;
    out.append(s, at, p - at).append(with);
    // Searching resumes in s after the match, so inserted text is never rescanned: replacing "a"
    // with "aa" in "aa" gives "aaaa".
    at = p + find.size();
  }
  out.append(s, at, Str::npos);
  return out;
}

Str Trim(const Str& s) {
  size_t a = 0, b = s.size();
  while (a < b && static_cast<unsigned char>(s[a]) < 33) ++a;
  while (b > a && static_cast<unsigned char>(s[b - 1]) < 33) --b;
  return s.substr(a, b - a);
}

// Latin-1 letters: 'a'-'z' and 224-254 (but 247, the division sign) are the
// lower-case partners of 'A'-'Z' and 192-222 (but 215, the multiplication sign).
static unsigned char UpperByte(unsigned char c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  // Code 255 has no upper-case partner in this range and stays as it is.
  if (c >= 224 && c <= 254 && c != 247) return c - 32;
  return c;
}
static unsigned char LowerByte(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c >= 192 && c <= 222 && c != 215) return c + 32;
  return c;
}

Str Upper(const Str& s) {
  Str out = s;
  for (char& c : out) c = static_cast<char>(UpperByte(static_cast<unsigned char>(c)));
  return out;
}

Str Lower(const Str& s) {
  Str out = s;
  for (char& c : out) c = static_cast<char>(LowerByte(static_cast<unsigned char>(c)));
  return out;
}

Str Hex(int n) {
  char buf[16];
  // The cast to unsigned prints negatives as their 32-bit pattern, so -1 gives "FFFFFFFF".
  std::snprintf(buf, sizeof buf, "%08X", static_cast<unsigned>(n));
  return buf;
}

int Asc(const Str& s) { return s.empty() ? -1 : static_cast<unsigned char>(s[0]); }

Str Chr(int code) { return Str(1, static_cast<char>(code & 0xFF)); }

int64_t ToLong(const Str& s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  int base = 10;
  if (i < s.size() && s[i] == '$') base = 16, ++i;
  else if (i < s.size() && s[i] == '%') base = 2, ++i;
  uint64_t v = 0;  // unsigned so that overflow wraps instead of being undefined
  for (; i < s.size(); ++i) {
    const char c = s[i];
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else break;
    // A digit too large for the base ends the number: "12a" is 12 in decimal, while "$12a" is 298.
    if (d >= base) break;
    v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
  }
  return static_cast<int64_t>(neg ? 0 - v : v);
}

Str FieldOf(const Str& text_in, const Str& separator, int n) {
  const Str text = Trim(text_in);
  int start = 1, last = 0;
  bool failed = false;
  for (int i = 1; i < n; ++i) {
    const int p = Instr(text, separator, start);
    // Instr returns 0 when no separator is left, so p + 1 is 1, which is never past a previous
    // last; that marks a field past the end.
    if (p + 1 <= last) failed = true;
    if (p + 1 > last) last = p + 1;
    start = last;
  }
  if (failed) return "-+-";
  // Traced for "a,b,c" and ",": n = 2 starts at 3 and counts 4 - 3 = 1, giving "b". For n = 3, the
  // final Instr returns 0, so the count is negative and Mid runs to the end, giving "c". For n = 4
  // the text is "-+-".
  return Mid(text, start, Instr(text, separator, start) - start);
}

// Keeping the low 32 bits through uint32_t makes "$FFFFFFFF" read as -1.
int ToInt(const Str& s) { return static_cast<int>(static_cast<uint32_t>(ToLong(s))); }

double ToFloat(const Str& s) {
  const char* begin = s.c_str();
  while (*begin == ' ' || *begin == '\t') ++begin;
  char* end = nullptr;
  const double v = std::strtod(begin, &end);
  // Text with no number, and infinities or NaN from strtod, all give 0.
  if (end == begin || !std::isfinite(v)) return 0.0;
  return v;
}

int Trunc(double v) {
  if (std::isnan(v)) return 0;
  // Bounds are checked before the cast, because converting an out-of-range double to int is
  // undefined.
  if (v >= 2147483647.0) return std::numeric_limits<int>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

}  // namespace media
