// libFuzzer target: the client's readers of outside text. Unscramble must
// give back a scrambled text or "XXX" and never fail on junk; the reply body
// extraction and URL decoding must take any bytes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "scores/http.h"
#include "scores/online.h"
#include "scores/scramble.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const size_t cut = text.find('\0');
  const std::string key = cut == std::string::npos ? std::string() : text.substr(cut + 1, 40);
  const std::string body = text.substr(0, cut);

  const std::string plain = scores::Unscramble(body, key);
  if (plain != "XXX" && scores::Scramble(plain, key).size() != 2 * (plain.size() + 12)) abort();
  if (!body.empty() && scores::Unscramble(scores::Scramble(body, key), key) != body) abort();

  const std::string extracted = scores::ExtractBody(text);
  if (extracted.size() > text.size()) abort();
  scores::Thttp::UrlDecode(text);
  scores::HexToInt(body.substr(0, 2));
  return 0;
}
