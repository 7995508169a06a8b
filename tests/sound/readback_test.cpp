// The voice interface's active driver and the readback driver that renders
// one tick of sound at a time.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "allocation_counter.h"
#include "sound/audio_driver.h"
#include "sound/engine_sound.h"
#include "sound/mixer.h"
#include "sound/readback_audio.h"

namespace {

// Each call must be harmless with no driver open: creation and rendering return null, the update
// returns 0, and the null-voice calls must not crash.
TEST(AudioDriver, WithoutAnOpenDriverEveryCallDoesNothing) {
  ASSERT_FALSE(audio_active());
  const uint8_t samples[4] = {1, 2, 3, 4};
  EXPECT_EQ(voice_create(4, samples, 0), nullptr);
  EXPECT_EQ(audio_render_tick(), nullptr);
  EXPECT_EQ(audio_update(), 0);
  voice_play(nullptr);
  voice_write(nullptr, 4, samples, 0);
  EXPECT_EQ(voice_position(nullptr), 0);
  audio_close();
}

TEST(ReadbackAudio, OneDriverAtATimeRenderingWholeTicks) {
  ASSERT_TRUE(open_readback_audio(READBACK_AUDIO_RATE, 690));
  EXPECT_TRUE(audio_active());
  EXPECT_FALSE(open_readback_audio(READBACK_AUDIO_RATE, 690));  // already open
  EXPECT_EQ(audio_update(), 1);
  // 690 stereo frames of silence.
  const uint8_t* tick = audio_render_tick();
  ASSERT_NE(tick, nullptr);
  // Two bytes per stereo frame, so 1380 bytes; each must sit at 128, the unsigned 8-bit midpoint,
  // for silence.
  for (int i = 0; i < 2 * 690; ++i) ASSERT_EQ(tick[i], 128) << i;

  // A voice at 44,100 Hz moves on half a tick's frames each tick.
  std::vector<uint8_t> loud(1000, 250);
  Voice* v = voice_create(static_cast<int>(loud.size()), loud.data(), 0);
  ASSERT_NE(v, nullptr);
  voice_set_loop(v, 1);
  voice_set_rate(v, 44160);
  voice_play(v);
  tick = audio_render_tick();
  // Worked value: (250 - 129) * 15 / 32 = 1815 / 32, which is 56 in integer division, so both
  // channels expect 184.
  EXPECT_EQ(tick[0], 128 + (250 - 129) * 15 / 32);
  EXPECT_EQ(tick[1], 128 + (250 - 129) * 15 / 32);
  // 345 is half the 690 frames in one tick, so the voice advanced at half the output rate.
  EXPECT_EQ(voice_position(v), 345);
  voice_release(v);
  audio_close();
  EXPECT_FALSE(audio_active());

  // Unusable sizes open nothing.
  EXPECT_FALSE(open_readback_audio(0, 690));
  EXPECT_FALSE(open_readback_audio(READBACK_AUDIO_RATE, 0));
  EXPECT_FALSE(audio_active());
}

TEST(ReadbackAudio, FortyEngineVoicesAllocateNothingPerFrameOrTick) {
  ASSERT_TRUE(open_readback_audio(READBACK_AUDIO_RATE, 690));
  std::vector<std::unique_ptr<EngineSoundVoice>> voices;
  for (int k = 0; k < 40; ++k) {
    voices.push_back(std::make_unique<EngineSoundVoice>());
    set_up_engine_voice(voices.back().get(), k % 3 == 0);
  }
  SoundListener listener;
  auto frame = [&](int n) {
    for (int k = 0; k < 40; ++k) {
      EngineSoundInput in;
      in.rpm = 3000 + 200 * k + 10 * n;
      in.throttle = 0.8;
      in.torque = k % 5 - 2;
      in.position[0] = 10.0 * k;
      in.velocity[2] = 30;
      update_engine_sound(voices[static_cast<size_t>(k)].get(), in, listener, 1);
    }
    audio_update();
    for (int tick = 0; tick < 2; ++tick) audio_render_tick();
  };
  for (int n = 0; n < 5; ++n) frame(n);
  // The five earlier frames are left uncounted so that allocations made on first use fall outside
  // the check.
  allocation_counter::start();
  // 60 frames, each with one update and two ticks, so 120 rendered ticks for 40 voices must
  // allocate nothing.
  for (int n = 5; n < 65; ++n) frame(n);
  EXPECT_EQ(allocation_counter::stop(), 0);
  for (auto& v : voices) release_engine_voice(v.get());
  audio_close();
}

}  // namespace
