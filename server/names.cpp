#include "server/names.h"

#include <cstdio>

#include "media/base/mstring.h"

namespace server {

std::string Latin1ToUtf8(const std::string& in) {
  std::string out;
  out.reserve(in.size());
  for (const char c : in) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x80) {
      out.push_back(c);
    } else {
      out.push_back(static_cast<char>(0xC0 | (u >> 6)));
      out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    }
  }
  return out;
}

bool Utf8ToLatin1(const std::string& in, std::string& out) {
  out.clear();
  for (size_t i = 0; i < in.size(); ++i) {
    const auto u = static_cast<unsigned char>(in[i]);
    if (u < 0x80) {
      out.push_back(in[i]);
      continue;
    }
    // Only two-byte sequences of U+0080..U+00FF are Latin-1.
    if ((u != 0xC2 && u != 0xC3) || i + 1 >= in.size()) return false;
    const auto v = static_cast<unsigned char>(in[i + 1]);
    if ((v & 0xC0) != 0x80) return false;
    out.push_back(static_cast<char>(((u & 0x1F) << 6) | (v & 0x3F)));
    ++i;
  }
  return true;
}

bool IsControlByte(unsigned char c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

bool HasControlByte(const std::string& s) {
  for (const char c : s)
    if (IsControlByte(static_cast<unsigned char>(c))) return true;
  return false;
}

namespace {

// What one lower-case Latin-1 character (0xA0-0xFF) reads as: a plain
// text, "" for invisible, " " for a blank. Characters not listed read as
// themselves.
const char* LatinFold(unsigned char c) {
  if (c >= 0xE0 && c <= 0xE5) return "a";
  if (c >= 0xE8 && c <= 0xEB) return "e";
  if (c >= 0xEC && c <= 0xEF) return "l";  // accented i: like i, like l
  if ((c >= 0xF2 && c <= 0xF6) || c == 0xF8) return "o";
  if (c >= 0xF9 && c <= 0xFC) return "u";
  switch (c) {
    case 0xA0: return " ";    // no-break space
    case 0xAD: return "";     // soft hyphen
    case 0xA1: case 0xA6: return "l";  // inverted exclamation mark, broken bar
    case 0xB0: case 0xBA: return "o";  // degree sign, masculine ordinal
    case 0xB5: return "u";    // micro sign
    case 0xD7: return "x";    // multiplication sign
    case 0xE6: return "ae";
    case 0xE7: return "c";
    case 0xF0: return "d";    // eth
    case 0xF1: return "n";
    case 0xFD: case 0xFF: return "y";
    case 0xDF: return "ss";   // sharp s (no upper case form in Latin-1)
    default: return nullptr;
  }
}

}  // namespace

std::string NameKey(const std::string& name) {
  // Characters one by one, then the pairs that read as one letter.
  std::string folded;
  for (const char c : media::Lower(name)) {
    const auto u = static_cast<unsigned char>(c);
    if (IsControlByte(u)) continue;
    if (u >= 0xA0) {
      if (const char* f = LatinFold(u)) {
        folded += f;
        continue;
      }
    }
    switch (c) {
      case 'i': case '1': case '|': case '!': folded.push_back('l'); break;
      case '0': folded.push_back('o'); break;
      default: folded.push_back(c);
    }
  }
  std::string key;
  for (size_t i = 0; i < folded.size(); ++i) {
    const char c = folded[i];
    const char next = i + 1 < folded.size() ? folded[i + 1] : '\0';
    if (c == ' ') {
      if (!key.empty() && key.back() != ' ') key.push_back(' ');
    } else if ((c == 'r' && next == 'n') || (c == 'v' && next == 'v')) {
      key.push_back(c == 'r' ? 'm' : 'w');
      ++i;
    } else {
      key.push_back(c);
    }
  }
  if (!key.empty() && key.back() == ' ') key.pop_back();
  return key;
}

std::string TerminalText(const std::string& latin1) {
  std::string safe;
  for (const char c : latin1) {
    const auto u = static_cast<unsigned char>(c);
    if (IsControlByte(u)) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", u);
      safe += buf;
    } else if (c == '\\') {
      safe += "\\\\";
    } else {
      safe.push_back(c);
    }
  }
  return Latin1ToUtf8(safe);
}

}  // namespace server
