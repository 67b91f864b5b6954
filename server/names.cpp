#include "server/names.h"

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

std::string NameKey(const std::string& name) {
  std::string key;
  for (const char c : media::Lower(name)) {
    if (c == ' ') {
      if (!key.empty() && key.back() != ' ') key.push_back(' ');
    } else {
      key.push_back(c);
    }
  }
  if (!key.empty() && key.back() == ' ') key.pop_back();
  return key;
}

}  // namespace server
