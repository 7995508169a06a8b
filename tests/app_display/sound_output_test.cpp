// The live sound output (the mixer on the platform's audio stream) on SDL's
// silent "dummy" driver: the platform options it follows, what it logs,
// and voices played by the device's audio thread.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/sound_output.h"
#include "display_kit.h"
#include "platform/audio_device.h"
#include "platform/base/options.h"
#include "sound/audio_driver.h"

namespace {

class AudioOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before start_audio_system so SDL opens the silent dummy driver.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_NE(start_audio_system(), nullptr);
  }
  void TearDown() override {
    audio_close();
    stop_audio_system();
    // Clears the options text so the next test opens with the defaults.
    voxa_set_options_text(nullptr);
    unsetenv("SDL_AUDIODRIVER");
  }
  display_kit::CapturedLog log;
};

TEST_F(AudioOutputTest, TheOptionsSetTheRateTheBudgetAndTheLead) {
  struct Case {
    const char* options;
    const char* rate;
    const char* channels;
    const char* mixahead;
  } cases[] = {
      {"", "Waveout rate: 22050", "Waveout channels: 16", "Waveout mixahead: 125"},
      {"[sound-mixahead:0]", "Waveout rate: 22050", "Waveout channels: 16", "Waveout mixahead: 15"},
      {"[sound-mixahead:2000][sound-rate:44100][sound-channels:4]", "Waveout rate: 44100", "Waveout channels: 4",
       "Waveout mixahead: 500"},
      {"[sound-rate:10]", "Waveout rate: 4000", "Waveout channels: 16", "Waveout mixahead: 125"},
  };
  // No options give 22050, 16 and 125. A mixahead of 0 comes out as 15 and one of 2000 as 500, and
  // a rate of 10 is raised to 4000.
  for (const Case& c : cases) {
    voxa_set_options_text(c.options);
    // A new log for each case, so lines from earlier cases cannot satisfy has().
    display_kit::CapturedLog lines;
    ASSERT_TRUE(open_sound_output()) << c.options;
    for (const char* line : {"Opening SDL audio...", c.rate, c.channels, c.mixahead, "Audio opened!"})
      EXPECT_TRUE(lines.has(line)) << c.options << ": " << line;
    audio_close();
    EXPECT_TRUE(lines.has("Closing audio")) << c.options;
  }
}

TEST_F(AudioOutputTest, OneOutputAtATimeAndNoneWithWaveoutOff) {
  ASSERT_TRUE(open_sound_output());
  // A second open fails while the first output is still open.
  EXPECT_FALSE(open_sound_output());
  audio_close();
  voxa_set_options_text("[waveout:no]");
  EXPECT_FALSE(open_sound_output());
  EXPECT_FALSE(audio_active());
}

TEST_F(AudioOutputTest, TheAudioThreadPlaysTheVoicesWhileTheGameChangesThem) {
  ASSERT_TRUE(open_sound_output());
  std::vector<uint8_t> samples(4096, 200);
  Voice* voice = voice_create(static_cast<int>(samples.size()), samples.data(), 0);
  ASSERT_NE(voice, nullptr);
  voice_set_loop(voice, 1);
  voice_play(voice);
  // The game thread keeps changing the voice while the device pulls sound.
  int moves = 0, last = 0;
  for (int i = 0; i < 400 && moves < 5; ++i) {
    // Volume stays in 0..0x7FFF and pan in -0x8000..0x7FFF, stepped by multiples of primes so that
    // each step gives new values.
    voice_set_volume(voice, (i * 997) & 0x7FFF);
    voice_set_pan(voice, ((i * 7919) & 0xFFFF) - 0x8000);
    voice_write(voice, 100, samples.data(), i * 100);
    const int position = voice_position(voice);
    // Counts how often the play position changes. The loop stops after five changes or 400 steps
    // of 10 ms (4 s).
    if (position != last) ++moves;
    last = position;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_GE(moves, 5);
  voice_release(voice);
  audio_close();
  // Both lines show the device thread started and ended within the open and close.
  EXPECT_TRUE(log.has("Audio thread begin"));
  EXPECT_TRUE(log.has("Audio thread end"));
}

}  // namespace
