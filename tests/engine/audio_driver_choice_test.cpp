// The start-up choice of the audio back end over the names this platform
// offers: the default walk picks our mixer, a named back end is started.
#include "support/sound_fixtures.h"
#include "engine/settings.h"
#include "engine/setup.h"
#include "media/sound/audio.h"
#include "media/platform/files.h"
#include "support/harness.h"

namespace {

class DriverChoice : public harness::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    dir_ = std::make_unique<harness::ScratchDir>(audiotest::ScratchName("driver_choice"));
    engine::ResetSettings();
    engine::AudioDriverList = media::AudioDriverNames();
    media::SetAudioDriver("FreeMixer");
  }
  void TearDown() override { media::SetAudioDriver("FreeMixer"); }
  void WriteSetup(const std::string& text) {
    media::WriteFileBytes("Setup.ini", std::vector<uint8_t>(text.begin(), text.end()));
  }
  std::unique_ptr<harness::ScratchDir> dir_;
};

TEST_F(DriverChoice, DefaultWalkPicksFreeMixer) {
  for (const char* text : {"", "[Audio]\r\nMaster = 80\r\n"}) {
    media::SetAudioDriver(engine::AudioDriverList.back());  // something else before
    WriteSetup(text);
    engine::LoadSetup();
    EXPECT_EQ(engine::Settings[engine::AudioDriver], 0);
    EXPECT_EQ(media::CurrentAudioDriver()->Name(), "FreeMixer");
  }
}

TEST_F(DriverChoice, NamedBackEndIsStarted) {
  for (const auto& name : engine::AudioDriverList) {
    SCOPED_TRACE(name);
    WriteSetup("AudioDriver = " + name + "\r\n");
    engine::LoadSetup();
    EXPECT_EQ(engine::AudioDriverList[engine::Settings[engine::AudioDriver]], name);
    EXPECT_EQ(media::CurrentAudioDriver()->Name(), name);
  }
}

}  // namespace
