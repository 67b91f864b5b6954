// libFuzzer target: replay files, which players hand each other and the
// score server will take in requests. Any bytes must decode without harm or
// be refused with a message; what decodes must encode to bytes that decode
// to the same replay (the same bytes again), within the size limit.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "scores/replay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  scores::Replay replay;
  std::string error;
  if (!scores::DecodeReplay(bytes, replay, error)) {
    if (error.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  const std::string again = scores::EncodeReplay(replay);
  if (again.size() > size) std::abort();  // the canonical form is never longer
  scores::Replay second;
  if (!scores::DecodeReplay(again, second, error) || scores::EncodeReplay(second) != again) std::abort();
  return 0;
}
