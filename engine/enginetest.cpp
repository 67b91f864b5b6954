// The start-up benchmark.
#include "engine/enginetest.h"

#include "engine/frame.h"

namespace engine {

void EngineTest(int targetFps, float) {
  Frame.ShowDebug = 0;
  Frame.TargetFPS = targetFps;
}

}  // namespace engine
