// The framework's reset (see reset.h).
#include "engine/reset.h"

#include "audio/music.h"
#include "engine/assets.h"
#include "engine/backdrop.h"
#include "engine/controls.h"
#include "engine/display.h"
#include "engine/enginetest.h"
#include "engine/frame.h"
#include "engine/log.h"
#include "engine/settings.h"
#include "engine/setup.h"
#include "media/base/random.h"
#include "media/platform/paths.h"
#include "media/platform/platform.h"
#include "media/render/graphics.h"
#include "media/render/image.h"
#include "scores/online.h"
#include "scores/scorefile.h"
#include "scores/scores.h"

namespace engine {

void ResetEngine() {
  media::ResetUserFolders();
  CloseLog();
  // The display closes before the driver choice, font and image handles are reset.
  media::CloseGraphics();
  media::SetGraphicsDriver(0);
  media::SetImageFont(nullptr);
  media::ResetImages();
  media::ResetRandom();
  media::SetEndSignalHook(nullptr);
  media::SetDisplayLostHook(nullptr);
  audio::ResetAudio();
  scores::ResetScores();
  scores::ResetScoreFile();
  scores::ResetOnline();
  // This comes after audio::ResetAudio, so the fresh audio player gets the default volumes.
  ResetSettings();  // pushes its volume levels to the audio player
  ResetAudioDriverList();
  ResetSetup();
  ResetDisplay();
  ResetAssets();
  ResetFrameService();
  // ResetFrameService keeps the hooks, so they are emptied here to leave no screens behind.
  SetFrameHooks(FrameHooks{});
  ResetEngineTest();
  ResetControls();
  ResetBackdrop();
}

}  // namespace engine
