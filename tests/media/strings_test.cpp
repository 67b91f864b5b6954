// The 1-based string helpers and text-to-number conversion.
#include <gtest/gtest.h>

#include "media/base/mstring.h"

using namespace media;

// Positions start at 1. A position past the end gives an empty result. Positions before 1 count
// toward the length, so (0, 2) covers positions 0 and 1 and keeps only "a". A negative count takes
// the rest of the text.
TEST(Strings, MidClipsLikeOneBasedPositions) {
  struct Case { const char* s; int pos, count; const char* want; };
  const Case cases[] = {
      {"abc", 4, 1, ""},   {"abc", 0, 2, "a"},   {"abc", 2, -1, "bc"}, {"abc", 1, 99, "abc"},
      {"abc", -1, 3, "a"}, {"abc", 3, 0, ""},    {"", 1, 1, ""},       {"abcdef", 2, 3, "bcd"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Mid(c.s, c.pos, c.count), c.want) << c.s << " " << c.pos << " " << c.count;
  // Left and Right cap the count at the text's length, and a negative count gives an empty result.
  EXPECT_EQ(Left("abc", 5), "abc");
  EXPECT_EQ(Left("abc", -1), "");
  EXPECT_EQ(Right("abc", 2), "bc");
  EXPECT_EQ(Right("abc", 9), "abc");
}

TEST(Strings, InstrReplaceTrimAndCase) {
  // Instr returns a 1-based position, or 0 when the text is not found. The start is 1-based too,
  // so from 3 the bar at 2 is skipped and the bar at 4 is found.
  EXPECT_EQ(Instr("abc", "z", 1), 0);
  EXPECT_EQ(Instr("a|b|c", "|", 1), 2);
  EXPECT_EQ(Instr("a|b|c", "|", 3), 4);
  EXPECT_EQ(Instr("abc", "c", 0), 3);  // a start before 1 searches from the start
  EXPECT_EQ(Instr("abc", "a", 4), 0);
  EXPECT_EQ(Replace("a:b:c", ":", "_"), "a_b_c");
  // Replace scans left to right without overlapping, so "aaa" turns into "b" followed by the
  // leftover "a".
  EXPECT_EQ(Replace("aaa", "aa", "b"), "ba");
  // Both strings are built with an explicit length so that their zero bytes are kept.
  EXPECT_EQ(Trim(std::string("\t  x y \r\n", 9)), "x y");
  EXPECT_EQ(Trim(std::string("\0a\0", 3)), "a");  // every code below 33 goes
  // Bytes above 127 are case-mapped as Latin-1 letters, not only ASCII ones.
  EXPECT_EQ(Upper("gfx Engine \xe9"), "GFX ENGINE \xc9");
  EXPECT_EQ(Lower("ESS \xc9\xd7"), "ess \xe9\xd7");  // the multiplication sign stays
}

TEST(Strings, HexAscChr) {
  // Hex prints the 32-bit pattern as eight upper-case digits, so -1 gives all F.
  EXPECT_EQ(Hex(255), "000000FF");
  EXPECT_EQ(Hex(-1), "FFFFFFFF");
  // Asc reads the first byte as unsigned, and an empty text gives -1. Chr keeps only the low 8
  // bits, so 321 gives 65.
  EXPECT_EQ(Asc(""), -1);
  EXPECT_EQ(Asc("\xff"), 255);
  EXPECT_EQ(Chr(164), "\xa4");
  EXPECT_EQ(Chr(256 + 65), "A");
}

// ToInt skips leading spaces, reads a sign, then digits up to the first that does not belong, so
// "12.9" gives 12 and "%102" stops at 2 (binary 10 = 2). "$" marks hex ("$400" = 4 * 256 = 1024)
// and "%" marks binary. A space after the sign gives 0. 4294967297 is 2^32 + 1, so it keeps 1.
TEST(Strings, TextToNumber) {
  struct Case { const char* s; int want; };
  const Case cases[] = {
      {"42", 42},     {"  -1024", -1024}, {"+7x", 7},       {"$400", 1024}, {"$ff", 255},
      {"%101", 5},    {"-$10", -16},      {"abc", 0},       {"", 0},        {" - 5", 0},
      {"12.9", 12},   {"%102", 2},        {"4294967297", 1},  // wraps like a 32-bit integer
  };
  for (const Case& c : cases) EXPECT_EQ(ToInt(c.s), c.want) << '"' << c.s << '"';
  // ToLong keeps the full 64-bit value where ToInt would wrap.
  EXPECT_EQ(ToLong("9000000000"), 9000000000LL);
  EXPECT_DOUBLE_EQ(ToFloat(" 1.5"), 1.5);
  EXPECT_DOUBLE_EQ(ToFloat("x"), 0.0);
}

TEST(Strings, FloatToIntegerTruncatesTowardZero) {
  EXPECT_EQ(Trunc(2.7), 2);
  EXPECT_EQ(Trunc(-2.7), -2);
  EXPECT_EQ(Trunc(1e20), 2147483647);  // saturates instead of undefined behaviour
  // NaN gives 0.
  EXPECT_EQ(Trunc(0.0 / 0.0), 0);
}

// Fields are 1-based. Only the text's leading spaces are trimmed, not the spaces inside fields, as
// the " Gfx Engine " case shows. Text without the separator answers fields 1 and 2 with the whole
// text. A field past the last one gives "-+-", and an empty field between two separators stays
// empty.
TEST(Strings, FieldOf) {
  struct Case { const char* text; int n; const char* want; };
  const Case cases[] = {
      {"a|b|c", 2, "b"}, {"  a|b ", 2, "b"}, {"abc", 1, "abc"}, {"abc", 2, "abc"},
      {"abc", 3, "-+-"}, {"a|b|c", 4, "-+-"}, {"a||c", 2, ""},   {"a|b|c", 3, "c"},
      {"a|b|c", 1, "a"}, {"", 1, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FieldOf(c.text, "|", c.n), c.want) << c.text << " " << c.n;
  EXPECT_EQ(FieldOf(" Gfx Engine = DX7 ", "=", 1), "Gfx Engine ");
  // Only the requested field is returned, even when more separators follow it.
  EXPECT_EQ(FieldOf("KEY=10=90", "=", 2), "10");
}
