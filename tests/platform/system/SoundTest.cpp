#include "system/Sound.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <string>

#include "HostTestSupport.h"
#include "WaveSamples.h"

namespace {

using hosttest::ScopedEnvironment;
using fixtures::TempFolder;

// Points ALSA's default device at a configuration of the test's own: the
// system's configuration with the default device replaced.
class SoundTest : public ::testing::Test {
 protected:
  void UseDefaultDevice(const std::string& definition) {
    hosttest::WriteFile(scratch / "asound.conf",
                        "</usr/share/alsa/alsa.conf>\npcm.!default " + definition + "\n");
    config.emplace("ALSA_CONFIG_PATH", scratch / "asound.conf");
    // ALSA keeps its configuration for the process; make it read ours.
    snd_config_update_free_global();
  }
  void TearDown() override { snd_config_update_free_global(); }

  TempFolder scratch;
  // The user's own ALSA files must not choose the device.
  ScopedEnvironment home{"HOME", scratch / "home"};
  ScopedEnvironment xdg{"XDG_CONFIG_HOME", std::nullopt};
  std::optional<ScopedEnvironment> config;
};

TEST_F(SoundTest, AWaveFilePlaysToTheEnd) {
  UseDefaultDevice("{ type null }");
  hosttest::WriteFile(scratch / "done.wav", wavetest::PlainWave(400));
  EXPECT_TRUE(win::PlaySound(scratch / "done.wav"));
}

TEST_F(SoundTest, ADamagedFileFailsEvenWhereADeviceWouldPlayIt) {
  UseDefaultDevice("{ type null }");
  const std::string cut = wavetest::PlainWave(400).substr(0, 30);  // inside the format chunk
  hosttest::WriteFile(scratch / "cut.wav", cut);
  EXPECT_FALSE(win::PlaySound(scratch / "cut.wav"));
  hosttest::WriteFile(scratch / "text.wav", "this is no wave file at all");
  EXPECT_FALSE(win::PlaySound(scratch / "text.wav"));
  EXPECT_FALSE(win::PlaySound(scratch / "missing.wav"));
  EXPECT_FALSE(win::PlaySound(""));
}

TEST_F(SoundTest, NoSoundDeviceAnswersFalse) {
  UseDefaultDevice("{ type hw card 31 }");
  hosttest::WriteFile(scratch / "done.wav", wavetest::PlainWave(400));
  EXPECT_FALSE(win::PlaySound(scratch / "done.wav"));
}

TEST(MessageBeep, WithoutAGuiApplicationThereIsNoBell) {
  EXPECT_FALSE(win::MessageBeep());
}

}  // namespace
