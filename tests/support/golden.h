// Golden images: frames compared pixel for pixel with the files in
// tests/data/golden/. Needs only the render layer, so tests on either machine
// (headless or a real window) use it.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "media/render/pixmap.h"

namespace harness {

// Golden images: compares a frame with tests/data/golden/<name>.png pixel for
// pixel. With THORNWICK_UPDATE_GOLDEN=1 in the environment it writes the file
// instead. On a mismatch the actual frame is saved beside the build as
// <name>.actual.png for inspection.
::testing::AssertionResult MatchesGolden(const media::TPixmap& frame, const std::string& name);

}  // namespace harness
