// Engine sound: the note's pitch against the engine speed, misfires, the
// echo comb, keeping ahead of playback, and the voice's rate, volume and pan
// from where the bike is heard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "sound/audio_driver.h"
#include "sound/engine_sound.h"
#include "sound/mixer.h"
#include "sound/readback_audio.h"

namespace {

std::unique_ptr<EngineSoundVoice> fresh_voice(bool two_stroke) {
  auto v = std::make_unique<EngineSoundVoice>();
  set_up_engine_voice(v.get(), two_stroke);  // no output open: no voice
  return v;
}

EngineSoundInput engine_at(double rpm, double throttle = 1, double torque = 10) {
  EngineSoundInput in;
  in.rpm = rpm;
  in.throttle = throttle;
  in.torque = torque;
  return in;
}

// The last `count` samples made, oldest first.
std::vector<float> last_samples(const EngineSoundVoice& v, int count) {
  std::vector<float> out(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) out[static_cast<size_t>(i)] = v.ring[(v.write_position - count + i + ENGINE_RING) % ENGINE_RING];
  return out;
}

// The note's fundamental in Hz from its autocorrelation: the shortest lag
// that repeats the wave nearly as well as the best one, between 12 and
// 500 Hz.
double fundamental(const std::vector<float>& x) {
  const int shortest = ENGINE_SAMPLE_RATE / 500, longest = ENGINE_SAMPLE_RATE / 12;
  const int window = static_cast<int>(x.size()) - longest;
  std::vector<double> score(static_cast<size_t>(longest + 1), 0);
  double best = 0;
  for (int lag = shortest; lag <= longest; ++lag) {
    double sum = 0, energy_a = 0, energy_b = 0;
    for (int t = 0; t < window; ++t) {
      sum += x[t] * x[t + lag];
      energy_a += x[t] * x[t];
      energy_b += x[t + lag] * x[t + lag];
    }
    score[lag] = sum / std::sqrt(energy_a * energy_b + 1e-12);
    best = std::max(best, score[lag]);
  }
  for (int lag = shortest; lag < longest; ++lag) {
    if (score[lag] < 0.9 * best) continue;
    // The top of this peak.
    while (lag < longest && score[lag + 1] > score[lag]) ++lag;
    return static_cast<double>(ENGINE_SAMPLE_RATE) / lag;
  }
  return 0;
}

TEST(EngineSound, TheNoteFollowsTheEngineSpeedTimesTheFiringFactor) {
  struct Case {
    bool two_stroke;
    double rpm, firing_factor;
  } cases[] = {{false, 3000, 0.5}, {false, 6000, 0.5}, {false, 11000, 0.5},
               {true, 3000, 1.0},  {true, 9000, 1.0},  {true, 13000, 1.0}};
  for (const Case& c : cases) {
    std::srand(11);
    auto v = fresh_voice(c.two_stroke);
    synthesise_engine(v.get(), engine_at(c.rpm), 8000);  // past the first firings
    synthesise_engine(v.get(), engine_at(c.rpm), 22050);
    // The random jitter raises the firing rate by 1/64 on average.
    const double expected = c.rpm / 60 * c.firing_factor * (1 + 1.0 / 64);
    EXPECT_NEAR(fundamental(last_samples(*v, 22050)), expected, expected * 0.03)
        << (c.two_stroke ? "2-stroke " : "4-stroke ") << c.rpm << " rpm";
  }
}

TEST(EngineSound, ASlowOrStoppedEngineStillFiresTwentyTimesASecond) {
  for (double rpm : {0.0, 600.0, 2000.0, -3000.0, std::nan("")}) {
    auto v = fresh_voice(false);
    // Sample by sample, noting where each firing falls.
    std::vector<int> firing_at;
    for (int i = 0; i < 3 * ENGINE_SAMPLE_RATE / 2 && firing_at.size() < 12; ++i) {
      const int before = v->firings;
      synthesise_engine(v.get(), engine_at(rpm), 1);
      if (v->firings != before) firing_at.push_back(i);
    }
    ASSERT_EQ(firing_at.size(), 12u) << rpm;
    // Ten periods after the first one (which came at the starting rate).
    EXPECT_NEAR(firing_at[11] - firing_at[1], 10 * ENGINE_SAMPLE_RATE / 20, 10) << rpm;
  }
}

TEST(EngineSound, BelowTorqueLowEveryPulseMisfiresAtAQuarter) {
  // The same random draws give the same firing times, so a note of nothing
  // but misfires is the full note at a quarter, sample for sample.
  for (bool two_stroke : {false, true}) {
    const float low = engine_sound_profile(two_stroke).torque_low;
    std::srand(3);
    auto full = fresh_voice(two_stroke);
    synthesise_engine(full.get(), engine_at(7000, 1, 20), 30000);
    std::srand(3);
    auto weak = fresh_voice(two_stroke);
    synthesise_engine(weak.get(), engine_at(7000, 1, low - 5), 30000);
    ASSERT_GT(full->firings, 25);
    const std::vector<float> a = last_samples(*full, 30000), b = last_samples(*weak, 30000);
    float peak = 0;
    for (size_t i = 0; i < a.size(); ++i) {
      ASSERT_NEAR(b[i], 0.25f * a[i], 1e-5f) << i;
      peak = std::max(peak, std::fabs(a[i]));
    }
    EXPECT_GT(peak, 0.5f);
  }
}

TEST(EngineSound, HalfwayBetweenTheTorqueLimitsAboutHalfThePulsesMisfire) {
  std::srand(5);
  auto v = fresh_voice(true);
  int misfires = 0, firings = 0;
  for (int i = 0; i < 4 * ENGINE_SAMPLE_RATE; ++i) {
    const int before = v->firings;
    synthesise_engine(v.get(), engine_at(9000, 1, 0), 1);
    if (v->firings != before) {
      ++firings;
      misfires += v->misfire;
    }
  }
  ASSERT_GT(firings, 400);
  EXPECT_NEAR(static_cast<double>(misfires) / firings, 0.5, 0.08);
}

TEST(EngineSound, TheEchoCombRepeatsAPulseAtItsEightTaps) {
  struct Case {
    bool two_stroke;
    double distance, gain;
    std::vector<double> shortening;
  } cases[] = {
      {false, 5, -0.85, {0, 0.0002, 0.00041, 0.00063, 0.00086, 0.0011, 0.00135, 0.00161}},
      {true, 3.2, 0.75, {0, 0.0001, 0.00021, 0.00033, 0.00046, 0.0006, 0.00075, 0.00091}},
  };
  for (const Case& c : cases) {
    auto v = fresh_voice(c.two_stroke);
    // A click just before the write position; nothing fires for a while yet.
    const int click = v->write_position - 1;
    v->ring[click] = 1;
    synthesise_engine(v.get(), engine_at(0), 2000);
    ASSERT_EQ(v->firings, 0);
    std::vector<float> expected(2000, 0);
    for (double shortening : c.shortening) {
      const int delay = static_cast<int>(std::lround((2 * c.distance / SPEED_OF_SOUND - shortening) * ENGINE_SAMPLE_RATE));
      expected[static_cast<size_t>(delay - 1)] += static_cast<float>(c.gain / 8);
    }
    // Echoes of echoes come after two delays.
    const int second = static_cast<int>(std::lround((2 * c.distance / SPEED_OF_SOUND - c.shortening.back()) * ENGINE_SAMPLE_RATE));
    for (int i = 0; i < 2 * second - 1; ++i)
      EXPECT_NEAR(v->ring[click + 1 + i], expected[static_cast<size_t>(i)], 1e-6) << c.two_stroke << " sample " << i + 1;
  }
}

TEST(EngineSound, SamplesAreMadeToStayATenthOfASecondAheadAndNoMoreThanTwoTenths) {
  struct Case {
    int play_offset, write_position, wanted;
  } cases[] = {
      {0, ENGINE_FIRST_WRITE, 8820},  // a new voice fills from its first write position
      {100, 4510, 0},                 // caught up: nothing to make
      {32000, (32000 + 4410) % 32768, 0},
      {600, 4510, 500},               // playback moved 500 on
      {100, 32668 + 4410 - 32768, 200},  // playback moved 200 on across the end of the ring
      {20000, 4410, 8820},            // a long stall: 0.2 s at most
  };
  for (const Case& c : cases)
    EXPECT_EQ(engine_samples_wanted(c.play_offset, c.write_position), c.wanted) << c.play_offset << " " << c.write_position;
}

TEST(EngineSound, RateVolumeAndPanFromWhereTheBikeIsHeard) {
  constexpr double C = SPEED_OF_SOUND;
  const int at_100_ft = static_cast<int>(32767 / (99 / 48.0 + 1));
  struct Case {
    const char* what;
    double bike[3], bike_velocity[3], listener_velocity[3];
    double volume;
    int rate, loudness, pan;
  } cases[] = {
      {"at the ear", {0.01, 0, 0.01}, {50, 0, 0}, {0, 0, 0}, 1, 44100, 32767, 0},
      {"on the right", {100, 0, 0}, {0, 0, 0}, {0, 0, 0}, 1, 44100, at_100_ft, 32767},
      {"on the left", {-49, 0, 0}, {0, 0, 0}, {0, 0, 0}, 1, 44100, 16383, -32767},
      {"ahead", {0, 0, -25}, {0, 0, 0}, {0, 0, 0}, 1, 44100, static_cast<int>(32767 / 1.5), 0},
      {"half right, half volume", {10, 0, -10}, {0, 0, 0}, {0, 0, 0}, 0.5,
       44100, static_cast<int>(0.5 * 32767 / ((std::sqrt(200) - 1) / 48 + 1)), static_cast<int>(32767 * std::sqrt(0.5))},
      {"closing in", {0, 0, -100}, {0, 0, 100}, {0, 0, 0}, 1, static_cast<int>(44100 / (1 - 100 / C)), at_100_ft, 0},
      {"riding away", {0, 0, -100}, {0, 0, -100}, {0, 0, 0}, 1, static_cast<int>(44100 / (1 + 100 / C)), at_100_ft, 0},
      {"listener moving towards it", {0, 0, -100}, {0, 0, 0}, {0, 0, -100}, 1, static_cast<int>(44100 * (1 + 100 / C)),
       at_100_ft, 0},
      {"moving together", {0, 0, -100}, {0, 0, 60}, {0, 0, 60}, 1, 44100, at_100_ft, 0},
      // Faster than sound towards the ear: the highest shift, not the lowest.
      {"supersonic", {0, 0, -100}, {0, 0, 1200}, {0, 0, 0}, 1, 8 * 44100, at_100_ft, 0},
      {"muted", {0, 0, -1}, {0, 0, 0}, {0, 0, 0}, 0, 44100, 0, 0},
  };
  SoundListener listener;
  listener.position[0] = listener.position[1] = listener.position[2] = 0;
  for (const Case& c : cases) {
    EngineSoundInput in;
    std::copy(c.bike, c.bike + 3, in.position);
    std::copy(c.bike_velocity, c.bike_velocity + 3, in.velocity);
    std::copy(c.listener_velocity, c.listener_velocity + 3, listener.velocity);
    const EngineVoiceSettings s = engine_voice_settings(in, listener, c.volume, 1);
    EXPECT_NEAR(s.rate, c.rate, 1) << c.what;
    EXPECT_NEAR(s.volume, c.loudness, 1) << c.what;
    EXPECT_NEAR(s.pan, c.pan, 1) << c.what;
  }
  // The listener's own right decides the side: turned round, left is right.
  listener.right[0] = -1;
  EngineSoundInput right_of_world;
  right_of_world.position[0] = 30;
  EXPECT_EQ(engine_voice_settings(right_of_world, listener, 1, 1).pan, -32767);
}

// Engine voices streaming into the readback mixer.
class EngineVoiceTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(open_readback_audio(READBACK_AUDIO_RATE, 690)); }
  void TearDown() override {
    release_engine_voice(voice.get());
    audio_close();
  }
  static void render_ticks(int ticks) {
    for (int i = 0; i < ticks; ++i) audio_render_tick();
  }
  std::unique_ptr<EngineSoundVoice> voice = std::make_unique<EngineSoundVoice>();
  SoundListener listener;  // at the bike
};

TEST_F(EngineVoiceTest, AStalledVoiceMakesNothingAndALongStallAtMostTwoTenths) {
  set_up_engine_voice(voice.get(), false);
  ASSERT_NE(voice->voice, nullptr);
  EXPECT_TRUE(voice->voice->looping);
  EXPECT_TRUE(voice->voice->playing);
  const EngineSoundInput in = engine_at(5000);
  // From its first write position the note catches up within a few frames.
  for (int frame = 0; frame < 4; ++frame) update_engine_sound(voice.get(), in, listener, 1);
  EXPECT_EQ(voice->write_position, ENGINE_LEAD);
  // Playback has not moved: nothing more is made.
  update_engine_sound(voice.get(), in, listener, 1);
  EXPECT_EQ(voice->write_position, ENGINE_LEAD);
  // Ten ticks later it makes what playback took.
  render_ticks(10);
  const int played = voice_position(voice->voice);
  EXPECT_NEAR(played, 10 * 690 * 44100 / 88320, 2);  // at the bike: no Doppler shift
  update_engine_sound(voice.get(), in, listener, 1);
  EXPECT_EQ(voice->write_position, played + ENGINE_LEAD);
  // After a stall of over half a second, 0.2 s of samples at most.
  render_ticks(60);
  const int before = voice->write_position;
  update_engine_sound(voice.get(), in, listener, 1);
  EXPECT_EQ((voice->write_position - before + ENGINE_RING) % ENGINE_RING, ENGINE_MOST_PER_FRAME);
}

TEST_F(EngineVoiceTest, TheVoiceGetsTheSamplesAsBytesThatSaturate) {
  for (bool two_stroke : {false, true}) {
    set_up_engine_voice(voice.get(), two_stroke);
    // Loud history: the echo alone drives the first samples far past full
    // scale, downwards for the four-stroke's negative gain.
    std::fill(std::begin(voice->ring), std::end(voice->ring), 20.0f);
    update_engine_sound(voice.get(), engine_at(5000), listener, 1);
    const std::vector<uint8_t>& bytes = voice->voice->samples->bytes;
    for (int i = 0; i < 300; ++i) ASSERT_EQ(bytes[ENGINE_FIRST_WRITE + i], two_stroke ? 255 : 0) << i;
    // Within range, a sample s becomes round(127 s + 127).
    for (int i = 0; i < 8820; ++i) {
      const float s = voice->ring[ENGINE_FIRST_WRITE + i];
      if (std::fabs(s) < 1) {
        ASSERT_EQ(bytes[ENGINE_FIRST_WRITE + i], std::lround(s * 127 + 127)) << i;
      }
    }
  }
}

TEST_F(EngineVoiceTest, TheNoteIsHeardNeitherSilentNorClippedAndAVolumeOfZeroStaysInStep) {
  set_up_engine_voice(voice.get(), false);
  const EngineSoundInput in = engine_at(8000);
  int low = 128, high = 128;
  for (int frame = 0; frame < 60; ++frame) {
    update_engine_sound(voice.get(), in, listener, 1);
    for (int tick = 0; tick < 2; ++tick) {
      const uint8_t* out = audio_render_tick();
      if (frame < 10) continue;  // the note starts after the first tenth of a second
      for (int i = 0; i < 2 * 690; ++i) {
        low = std::min<int>(low, out[i]);
        high = std::max<int>(high, out[i]);
      }
    }
  }
  EXPECT_GT(high - low, 40);
  EXPECT_GT(low, 0);
  EXPECT_LT(high, 255);
  // Muted, the voice is silent but playback runs on for the writer.
  const int before = voice_position(voice->voice);
  update_engine_sound(voice.get(), in, listener, 0);
  render_ticks(1);
  const uint8_t* out = audio_render_tick();
  for (int i = 0; i < 2 * 690; ++i) ASSERT_EQ(out[i], 128) << i;
  EXPECT_NEAR((voice_position(voice->voice) - before + ENGINE_RING) % ENGINE_RING, 2 * 690 * 44100 / 88320, 2);
}

TEST(EngineVoice, WithoutASoundOutputThereIsNoVoiceAndNothingIsMade) {
  auto v = fresh_voice(false);
  EXPECT_EQ(v->voice, nullptr);
  update_engine_sound(v.get(), engine_at(5000), SoundListener(), 1);
  EXPECT_EQ(v->write_position, ENGINE_FIRST_WRITE);
}

}  // namespace
