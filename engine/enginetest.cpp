// The start-up benchmark. Timing comes from the frame service: EndFrame paces
// at 60 frames per second and keeps the smoothed rate in Frame.FPS, so a load
// is held when that rate stays within 2 of the target.
#include "engine/enginetest.h"

#include <algorithm>

#include "engine/assets.h"
#include "engine/backdrop.h"
#include "engine/display.h"
#include "engine/draw.h"
#include "engine/frame.h"
#include "assets/icon_cells.h"
#include "engine/log.h"
#include "engine/settings.h"
#include "media/render/graphics.h"
#include "media/base/random.h"

namespace engine {

namespace {
constexpr int kLoadStep = 500;          // sprites added per step
constexpr int kIntroLast = 15000;       // intro: 30 frames, loads 500..15000
constexpr int kMeasureLast = 20000;     // measurement: loads 500..20000
constexpr int kFramesPerLoad = 8;
constexpr int kAttemptsPerLoad = 2;     // a miss ends the test only when repeated
constexpr int kTolerance = 2;           // frames per second below the target
constexpr int kSlowTarget = 30;
constexpr float kLogoScale = 1.5f;

// The last run's result; wiped by ResetEngineTest.
struct LastRun {
  int best = 0;
};
LastRun g_last;

// The backdrop with both logos; p runs -1..1 during the intro and is 1 after.
void DrawLogoFrame(float p) {
  BeginDrawFrame(1);
  ResetDrawState();
  DrawBackdrop();
  const float vw = static_cast<float>(Display.VirtualWidth);
  const float vh = static_cast<float>(Display.VirtualHeight);
  SetDrawScale(kLogoScale);
  media::DrawImageFrame(Loaded.EngineLogo, vw * 0.3f * p, vh * 0.3f, 0);
  media::DrawImageFrame(Loaded.SiteLogo, vw - vw * 0.3f * p, vh - vh * 0.3f, 0);
  SetDrawScale(1);
}

// n + 1 invisible sprites, straight to the renderer (not counted against the
// budgets being measured).
void DrawTestSprites(int n, int spriteScale) {
  const int vw = Display.VirtualWidth, vh = Display.VirtualHeight;
  for (int j = 0; j <= n; ++j) {
    SetDrawRotation(static_cast<float>(media::RandInt(1, 360)));
    SetDrawColour(0, 0, 0, 0.0f);
    SetDrawScale(static_cast<float>(spriteScale));
    const int x = media::RandInt(1, vw);
    const int y = media::RandInt(1, vh);
    media::DrawImageFrame(Loaded.IconsUnfiltered, static_cast<float>(x), static_cast<float>(y),
                          assets::icon::kTestSprite);
  }
}
}  // namespace

void EngineTest(int targetFps, int spriteScale) {
  Frame.ShowDebug = 0;
  const int target = Settings[ESS] == 1 ? kSlowTarget : targetFps;
  Frame.TargetFPS = target;
  Frame.DrawLimit[1] = 500;  // budgets while the test runs
  Frame.DrawLimit[2] = 500;
  Frame.DrawLimit[3] = 250;
  int best = 0;
  LogLine("Starting Engine Test");
  LogLine("Aiming for " + std::to_string(target) + "," + std::to_string(spriteScale));

  // The logos glide in from beyond the edges.
  for (int n = kLoadStep; n <= kIntroLast; n += kLoadStep) {
    const float p = std::clamp((n / kLoadStep) / 15.0f - 1.0f, -1.0f, 1.0f);
    DrawLogoFrame(p);
    EndFrame(60, 0, 0);
  }

  const int held = target - kTolerance;
  for (int n = kLoadStep; n <= kMeasureLast; n += kLoadStep) {
    // A load that misses is measured once more: one disturbance (another
    // process, a compositor hiccup) must not end the test, since its result
    // is saved. Only a load that misses twice ends it.
    for (int attempt = 1; attempt <= kAttemptsPerLoad; ++attempt) {
      for (int frame = 0; frame < kFramesPerLoad; ++frame) {
        DrawLogoFrame(1.0f);
        DrawTestSprites(n, spriteScale);
        EndFrame(250, 0, 0);
      }
      // The first load only warms up; at exactly the limit both rules apply.
      if (Frame.FPS >= held && n > kLoadStep) best = n;
      const bool missed = Frame.FPS <= held && n > kLoadStep;
      if (!missed) break;
      if (attempt == kAttemptsPerLoad) n = kMeasureLast;
    }
  }
  LogLine("Test Complete");
  g_last.best = best;

  Frame.DrawLimit[1] = media::Trunc(best * 0.4);
  Frame.DrawLimit[2] = media::Trunc(best * 0.4);
  Frame.DrawLimit[3] = media::Trunc(best * 0.2);
  LogLine("");
  LogLine("Engine Test Results");
  LogLine("");
  LogLine("\tMaximum Sprites Allowed for " + std::to_string(target) + " Frames Per Second");
  LogLine("\tMain sprites : " + std::to_string(Frame.DrawLimit[1]));
  LogLine("\tGlowy Sprites : " + std::to_string(Frame.DrawLimit[2]));
  LogLine("\tParticles : " + std::to_string(Frame.DrawLimit[3]));
  LogLine("");

  // Floors: below 1000 main sprites the machine is slow; it drops to 30
  // frames per second and slow-system mode (saved by the next SaveSetup).
  if (Frame.DrawLimit[1] < 1000) {
    Frame.DrawLimit[1] = 1000;
    Frame.TargetFPS = kSlowTarget;
    Settings[ESS] = 1;
  }
  if (Frame.DrawLimit[2] < 500) Frame.DrawLimit[2] = 500;
  if (Frame.DrawLimit[3] < 250) Frame.DrawLimit[3] = 250;
  if (Frame.TargetFPS == kSlowTarget)
    LogLine("Settings Overwritten, Set to Default Lower Limits at 30fps.");
  LogLine("");
  Frame.ShowDebug = 0;
}

int EngineTestBest() { return g_last.best; }

void ResetEngineTest() { g_last = LastRun{}; }

}  // namespace engine
