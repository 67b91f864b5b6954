// Our mixer on the SDL back end's audio device (SDL's silent "dummy" driver,
// so no sound card is needed): sounds end in real time, a cued one waits.
#include <chrono>
#include <thread>

#include "display_fixture.h"
#include "media/sound/audio_internal.h"
#include "support/sound_fixtures.h"

namespace {

using SdlAudio = gputest::DisplayTest;

TEST_F(SdlAudio, MixerPlaysOnSdlsAudioThread) {
  auto driver = media::audio_internal::StartDeviceMixer("FreeMixer dummy", "dummy");
  ASSERT_TRUE(driver) << SDL_GetError();
  EXPECT_GT(media::audio_internal::DeviceBufferFrames(driver.get()), 0);
  EXPECT_LE(media::audio_internal::DeviceBufferFrames(driver.get()), 1024);
  auto played = audiotest::Tone(0.05)->Play(driver->AllocChannel());
  auto cued = audiotest::Tone(0.05)->Cue(driver->AllocChannel());
  ASSERT_TRUE(played && cued);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (played->Playing() && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(played->Playing(), 0);
  EXPECT_EQ(cued->Playing(), 1);
  driver.reset();
  EXPECT_EQ(cued->Playing(), 0);  // its back end closed
}

}  // namespace
