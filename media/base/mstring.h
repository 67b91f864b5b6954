// Text helpers. Text is a byte string: one character = one byte, codes 0-255
// (Latin-1), the same in files, in tokens and on the wire. Positions are
// 1-based everywhere; these helpers are the only place that converts.
#pragma once
#include <cstdint>
#include <string>

namespace media {

using Str = std::string;

// Characters from pos (1-based) for count characters. A pos past the end gives
// "", a pos before 1 shortens the count, a negative count runs to the end.
Str Mid(const Str& s, int pos, int count = -1);
Str Left(const Str& s, int n);
Str Right(const Str& s, int n);
// 1-based position of sub in s at or after start, or 0.
int Instr(const Str& s, const Str& sub, int start = 1);
Str Replace(const Str& s, const Str& find, const Str& with);
// Removes characters below 33 from both ends.
Str Trim(const Str& s);
Str Upper(const Str& s);  // ASCII and Latin-1 letters
Str Lower(const Str& s);
Str Hex(int n);            // exactly eight upper-case digits
int Asc(const Str& s);     // code of the first character, -1 for ""
Str Chr(int code);         // one character of the low 8 bits
int Len(const Str& s);
// The n-th field (from 1) of the trimmed text split at separator; "-+-" past
// the last field.
Str FieldOf(const Str& text, const Str& separator, int n);

// Text to number: skips leading blanks, takes a sign, then "$" hexadecimal,
// "%" binary or decimal digits; 0 when no digit follows. Wraps like the 32-bit
// (or 64-bit) integer it returns.
int ToInt(const Str& s);
int64_t ToLong(const Str& s);
// Decimal text to a float ("1.5", "-.25", "3e2"); 0 when no number follows.
double ToFloat(const Str& s);

// Float to integer truncates toward zero (2.7 -> 2, -2.7 -> -2); values out of
// range saturate instead of being undefined.
int Trunc(double v);

}  // namespace media
