// Golden images (see golden.h).
#include "support/golden.h"

#include <cstdlib>
#include <filesystem>

namespace harness {

::testing::AssertionResult MatchesGolden(const media::TPixmap& frame, const std::string& name) {
  const std::string golden = std::string(THORNWICK_TEST_DATA) + "/golden/" + name + ".png";
  const char* update = std::getenv("THORNWICK_UPDATE_GOLDEN");
  if (update && std::string(update) == "1") {
    std::filesystem::create_directories(std::filesystem::path(golden).parent_path());
    media::SavePixmapPNG(frame, golden, 9);
    return ::testing::AssertionSuccess() << "golden image written";
  }
  const std::string actual = std::string(THORNWICK_BUILD_DIR) + "/" + name + ".actual.png";
  auto want = media::LoadPixmap(golden);
  if (!want) {
    media::SavePixmapPNG(frame, actual, 6);
    return ::testing::AssertionFailure()
           << "no golden image " << golden << " (frame saved as " << actual
           << "; set THORNWICK_UPDATE_GOLDEN=1 to accept it)";
  }
  if (want->width != frame.width || want->height != frame.height) {
    media::SavePixmapPNG(frame, actual, 6);
    return ::testing::AssertionFailure() << "size " << frame.width << "x" << frame.height
                                         << " differs from golden " << want->width << "x"
                                         << want->height;
  }
  int differing = 0, first_x = -1, first_y = -1;
  for (int y = 0; y < frame.height; ++y)
    for (int x = 0; x < frame.width; ++x)
      if (want->Pixel(x, y) != frame.Pixel(x, y)) {
        if (differing++ == 0) first_x = x, first_y = y;
      }
  if (differing == 0) return ::testing::AssertionSuccess();
  media::SavePixmapPNG(frame, actual, 6);
  return ::testing::AssertionFailure() << differing << " pixels differ from " << golden
                                       << ", first at (" << first_x << ", " << first_y
                                       << "); frame saved as " << actual;
}

}  // namespace harness
