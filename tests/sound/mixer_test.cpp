// The software mixer: levels, the volume table, the channel budget, level
// changes at the midpoint, looping, finishing, resampling, mono output,
// streaming writes and the limiter on the sum.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "sound/mixer.h"

namespace {

struct MixerDeleter {
  void operator()(Mixer* m) const { destroy_mixer(m); }
};
using MixerPtr = std::unique_ptr<Mixer, MixerDeleter>;

MixerPtr make_mixer(int rate, int frames, bool stereo, int budget = DEFAULT_CHANNEL_BUDGET) {
  return MixerPtr(create_mixer(rate, frames, stereo, budget));
}

// What a sample adds at a level, straight from the table's definition: the
// distance from 128 less one, times level / 32, rounded towards zero.
int reference_value(int level, int sample) {
  if (sample == 128) return 0;
  if (sample > 128) return (sample - 129) * level / 32;
  return -((127 - sample) * level / 32);
}

uint8_t reference_byte(int sum) { return static_cast<uint8_t>(std::clamp(sum + 128, 0, 255)); }

std::vector<uint8_t> random_bytes(size_t count, unsigned seed) {
  std::mt19937 generator(seed);
  std::vector<uint8_t> bytes(count);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(generator() & 0xFF);
  return bytes;
}

// Random samples of half the full swing (64..191): sums of a few voices
// then fit the output byte, so the limiter leaves them as they are.
std::vector<uint8_t> half_swing_bytes(size_t count, unsigned seed) {
  std::vector<uint8_t> bytes = random_bytes(count, seed);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(64 + (b >> 1));
  return bytes;
}

std::vector<uint8_t> block(Mixer& m) {
  const uint8_t* out = mix_block(m);
  return std::vector<uint8_t>(out, out + m.frames * (m.stereo ? 2 : 1));
}

Voice* playing_voice(Mixer& m, const std::vector<uint8_t>& samples, int volume, int pan, bool loop, int rate = 0) {
  Voice* v = mixer_voice_create(m, static_cast<int>(samples.size()), samples.data(), rate);
  mixer_voice_set_volume(v, volume);
  mixer_voice_set_pan(v, pan);
  mixer_voice_set_loop(v, loop);
  mixer_voice_play(v);
  return v;
}

TEST(MixLevels, VolumeAndPanGiveTheTwoSidesLevels) {
  struct Case {
    int volume, pan;
    bool stereo;
    int left, right;
  } cases[] = {
      {0x7FFF, 0, true, 15, 15},        {0x7FFF, VOICE_PAN_LEFT, true, 31, 0}, {0x7FFF, -0x7FFF, true, 31, 0},
      {0x7FFF, 0x7FFF, true, 0, 31},    {0x4000, 0x7FFF, true, 0, 15},         {0x4000, 0, true, 7, 8},
      {0x2000, -0x4000, true, 5, 2},    {0, 0, true, 0, 0},                    {1024, 0, true, 0, 0},
      // A mono device hears every voice at its full level, whatever the pan.
      {0x7FFF, 0x7FFF, false, 31, 0},   {0x7FFF, 0, false, 31, 0},             {0x4000, -0x4000, false, 15, 0},
      // Out-of-range values are held to the ends of their ranges.
      {-5, 0, true, 0, 0},              {0x12345, 0x7FFF, true, 0, 31},        {0x7FFF, 0x40000, true, 0, 31},
  };
  for (const Case& c : cases) {
    int left = -1, right = -1;
    mix_levels(c.volume, c.pan, c.stereo, &left, &right);
    EXPECT_EQ(left, c.left) << c.volume << " " << c.pan << " " << c.stereo;
    EXPECT_EQ(right, c.right) << c.volume << " " << c.pan << " " << c.stereo;
  }
}

TEST(MixTable, EveryLevelAndSampleFollowsItsDefinition) {
  for (int level = 0; level < MIX_LEVELS; ++level)
    for (int sample = 0; sample < 256; ++sample)
      ASSERT_EQ(mix_table_value(level, sample), reference_value(level, sample)) << level << " " << sample;
  // The loudest entries stay inside a signed byte.
  EXPECT_EQ(mix_table_value(31, 0), -123);
  EXPECT_EQ(mix_table_value(31, 255), 122);
}

// Four voices of different rates, levels and pans, looping and not, one of
// them resampled on creation, against a mixer written out in the test.
TEST(Mixer, MixesLikeAReferenceWrittenFromTheDefinitions) {
  constexpr int RATE = 16000, FRAMES = 64, BLOCKS = 3;
  MixerPtr m = make_mixer(RATE, FRAMES, true);
  const std::vector<uint8_t> a = half_swing_bytes(40, 1), b = half_swing_bytes(25, 2), c = half_swing_bytes(30, 3),
                             d = half_swing_bytes(21, 4);
  Voice* va = playing_voice(*m, a, 0x7FFF, 0, true);              // 15 / 15
  Voice* vb = playing_voice(*m, b, 0x4000, 0x7FFF, true);         // 0 / 15
  mixer_voice_set_rate(vb, 24000);                                // 1.5 bytes a frame
  Voice* vc = playing_voice(*m, c, 0x7FFF, VOICE_PAN_LEFT, false);  // 31 / 0, finishes
  mixer_voice_set_rate(vc, 8000);                                 // every byte twice
  Voice* vd = playing_voice(*m, d, 0x2000, -0x4000, true, 8000);  // 5 / 2, resampled to 42 bytes
  ASSERT_EQ(vd->samples->bytes.size(), 42u);

  std::vector<uint8_t> mixed;
  for (int k = 0; k < BLOCKS; ++k) {
    const std::vector<uint8_t> out = block(*m);
    mixed.insert(mixed.end(), out.begin(), out.end());
  }
  for (int f = 0; f < FRAMES * BLOCKS; ++f) {
    int left = reference_value(15, a[f % 40]) + reference_value(5, d[(f % 42) / 2]);
    int right = reference_value(15, a[f % 40]) + reference_value(15, b[(3 * f / 2) % 25]) +
                reference_value(2, d[(f % 42) / 2]);
    if (f / 2 < 30) left += reference_value(31, c[f / 2]);
    ASSERT_EQ(mixed[2 * f], reference_byte(left)) << "left, frame " << f;
    ASSERT_EQ(mixed[2 * f + 1], reference_byte(right)) << "right, frame " << f;
  }
  // The voice that ran out left the mix; the looping ones go on.
  EXPECT_FALSE(vc->playing);
  EXPECT_EQ(mixer_voice_position(vc), 0);
  EXPECT_EQ(mixer_voice_position(va), FRAMES * BLOCKS % 40);
  EXPECT_EQ(mixer_voice_position(vb), (3 * FRAMES * BLOCKS / 2) % 25);
  for (Voice* v : {va, vb, vc, vd}) mixer_voice_release(v);
}

// Twenty voices on the left only, each marking one frame of its own: the
// sixteen loudest are heard; every voice keeps its place.
TEST(Mixer, TheBudgetHearsTheLoudestSidesAndTheRestKeepAdvancing) {
  constexpr int VOICES = 20, LENGTH = 32;
  MixerPtr m = make_mixer(22050, VOICES, true);
  std::vector<int> levels(VOICES);
  for (int k = 0; k < VOICES; ++k) levels[k] = 31 - k;  // 31 .. 12
  std::shuffle(levels.begin(), levels.end(), std::mt19937(5));
  std::vector<Voice*> voices;
  for (int k = 0; k < VOICES; ++k) {
    std::vector<uint8_t> samples(LENGTH, 128);
    samples[k] = 161;  // adds exactly the level
    voices.push_back(playing_voice(*m, samples, levels[k] * 1025, VOICE_PAN_LEFT, true));
  }
  // A silent voice is never heard and still moves on.
  Voice* quiet = playing_voice(*m, std::vector<uint8_t>(LENGTH, 255), 0, 0, true);

  const std::vector<uint8_t> out = block(*m);
  for (int k = 0; k < VOICES; ++k) {
    const int heard = levels[k] >= 16 ? levels[k] : 0;
    EXPECT_EQ(out[2 * k], 128 + heard) << "voice " << k << " at level " << levels[k];
    EXPECT_EQ(out[2 * k + 1], 128);
  }
  block(*m);
  for (Voice* v : voices) EXPECT_EQ(mixer_voice_position(v), 2 * VOICES % LENGTH);
  EXPECT_EQ(mixer_voice_position(quiet), 2 * VOICES % LENGTH);
  for (Voice* v : voices) mixer_voice_release(v);
  mixer_voice_release(quiet);
}

TEST(Mixer, TheBudgetTakesTheLeftAndRightListsOfALevelInTurn) {
  // Two centred voices (15 / 15) and a budget of three sides: both sides of
  // the first voice in the lists and the left of the second.
  MixerPtr m = make_mixer(22050, 4, true, 3);
  Voice* first = playing_voice(*m, std::vector<uint8_t>(8, 161), 0x7FFF, 0, true);
  Voice* second = playing_voice(*m, std::vector<uint8_t>(8, 193), 0x7FFF, 0, true);
  const std::vector<uint8_t> out = block(*m);
  // The newest voice leads its lists: 193 adds 30, 161 adds 15.
  EXPECT_EQ(out[0], 128 + 30 + 15);
  EXPECT_EQ(out[1], 128 + 30);
  // Setting a voice to the levels it has keeps its place in the lists.
  mixer_voice_set_volume(first, 0x7FFF);
  mixer_voice_set_pan(first, 0);
  EXPECT_EQ(block(*m), out);
  mixer_voice_release(first);
  mixer_voice_release(second);
}

// A square wave: six bytes high, six low, six high again.
std::vector<uint8_t> three_runs() {
  std::vector<uint8_t> samples;
  for (int i = 0; i < 6; ++i) samples.push_back(static_cast<uint8_t>(200 + i));
  for (int i = 0; i < 6; ++i) samples.push_back(static_cast<uint8_t>(56 + i));
  for (int i = 0; i < 6; ++i) samples.push_back(static_cast<uint8_t>(210 + i));
  return samples;
}

TEST(Mixer, ALevelChangeWaitsForTheMidpointCrossing) {
  const std::vector<uint8_t> samples = three_runs();
  MixerPtr m = make_mixer(22050, 3, false);
  Voice* v = playing_voice(*m, samples, 0x7FFF, 0, true);  // level 31
  block(*m);                                                // positions 0..2
  mixer_voice_set_volume(v, 0x4000);                        // level 15
  // Still in the high run: the whole block at the old level.
  std::vector<uint8_t> out = block(*m);  // positions 3..5
  for (int f = 0; f < 3; ++f) EXPECT_EQ(out[f], reference_byte(reference_value(31, samples[3 + f]))) << f;
  // The crossing into the low run switches to the new level at once.
  out = block(*m);  // positions 6..8
  for (int f = 0; f < 3; ++f) EXPECT_EQ(out[f], reference_byte(reference_value(15, samples[6 + f]))) << f;

  // A change in the middle of a run holds until the run ends.
  MixerPtr wide = make_mixer(22050, 8, false);
  Voice* w = playing_voice(*wide, samples, 0x4000, 0, true);  // 15
  block(*wide);                                               // positions 0..7
  mixer_voice_set_volume(w, 0x7FFF);                          // 31
  out = block(*wide);                                         // positions 8..15
  for (int f = 0; f < 8; ++f) {
    const int level = 8 + f < 12 ? 15 : 31;
    EXPECT_EQ(out[f], reference_byte(reference_value(level, samples[8 + f]))) << f;
  }
  mixer_voice_release(v);
  mixer_voice_release(w);
}

TEST(Mixer, PlayingAPlayingVoiceRestartsItAtTheNextCrossing) {
  const std::vector<uint8_t> samples = three_runs();
  MixerPtr m = make_mixer(22050, 8, false);
  Voice* v = playing_voice(*m, samples, 0x7FFF, 0, true);
  block(*m);  // positions 0..7
  EXPECT_EQ(mixer_voice_position(v), 8);
  mixer_voice_play(v);
  EXPECT_EQ(mixer_voice_position(v), 0);  // a restart is pending
  const std::vector<uint8_t> out = block(*m);
  // Positions 8..11 of the low run, then from the start.
  const int expected_positions[8] = {8, 9, 10, 11, 0, 1, 2, 3};
  for (int f = 0; f < 8; ++f)
    EXPECT_EQ(out[f], reference_byte(reference_value(31, samples[expected_positions[f]]))) << f;
  EXPECT_EQ(mixer_voice_position(v), 4);

  // A voice that was not heard restarts at once (at half the level, so
  // the sum fits the byte).
  Voice* quiet = playing_voice(*m, samples, 0, 0, true);
  block(*m);
  mixer_voice_set_volume(quiet, 0x4000);
  mixer_voice_play(quiet);
  const std::vector<uint8_t> again = block(*m);
  for (int f = 0; f < 8; ++f) {
    const int sum = reference_value(31, samples[(12 + f) % 18]) + reference_value(15, samples[f]);
    EXPECT_EQ(again[f], reference_byte(sum)) << f;
  }
  mixer_voice_release(v);
  mixer_voice_release(quiet);
}

TEST(Mixer, AVoiceThatEndsFallsSilentAndLeaves) {
  MixerPtr m = make_mixer(22050, 16, false);
  Voice* once = playing_voice(*m, std::vector<uint8_t>(10, 200), 0x7FFF, 0, false);
  Voice* looped = mixer_voice_clone(once);
  mixer_voice_set_loop(looped, 1);
  mixer_voice_set_volume(looped, 0);
  mixer_voice_play(looped);
  std::vector<uint8_t> out = block(*m);
  for (int f = 0; f < 16; ++f) EXPECT_EQ(out[f], f < 10 ? reference_byte(reference_value(31, 200)) : 128) << f;
  EXPECT_FALSE(once->playing);
  EXPECT_TRUE(looped->playing);
  EXPECT_EQ(mixer_voice_position(looped), 6);

  // Stopping takes the voice out at the next block, before a sample sounds.
  mixer_voice_set_volume(looped, 0x7FFF);
  mixer_voice_stop(looped);
  out = block(*m);
  EXPECT_EQ(*std::max_element(out.begin(), out.end()), 128);
  EXPECT_FALSE(looped->playing);
  // Played again, it starts from the beginning.
  mixer_voice_play(looped);
  EXPECT_EQ(block(*m)[0], reference_byte(reference_value(31, 200)));
  mixer_voice_release(once);
  mixer_voice_release(looped);
}

TEST(Mixer, ResamplesOnCreationByTheNearestSample) {
  MixerPtr m = make_mixer(22050, 8, false);
  const std::vector<uint8_t> samples = random_bytes(100, 9);
  struct Case {
    int rate;
    size_t length;
  } cases[] = {{0, 100}, {22050, 100}, {11025, 200}, {44100, 50}, {33075, 66}, {7350, 300}};
  for (const Case& c : cases) {
    Voice* v = mixer_voice_create(*m, 100, samples.data(), c.rate);
    ASSERT_NE(v, nullptr);
    const std::vector<uint8_t>& made = v->samples->bytes;
    ASSERT_EQ(made.size(), c.length) << c.rate;
    for (size_t i = 0; i < made.size(); ++i) {
      const size_t source = c.rate == 0 ? i : i * static_cast<size_t>(c.rate) / 22050;
      ASSERT_EQ(made[i], samples[source]) << c.rate << " byte " << i;
    }
    EXPECT_EQ(v->rate, 22050);
    EXPECT_FALSE(v->playing);
    EXPECT_FALSE(v->looping);
    mixer_voice_release(v);
  }
  // Nothing to play: no voice.
  EXPECT_EQ(mixer_voice_create(*m, 0, samples.data(), 0), nullptr);
  EXPECT_EQ(mixer_voice_create(*m, 1, samples.data(), 88200), nullptr);
  EXPECT_EQ(mixer_voice_create(*m, 10, nullptr, 0), nullptr);
  EXPECT_EQ(mixer_voice_create(*m, 10, samples.data(), -1), nullptr);
}

TEST(Mixer, AMonoDeviceHearsEveryPanAtTheFullLevel) {
  for (int pan : {VOICE_PAN_LEFT, 0, 0x4000, VOICE_PAN_RIGHT}) {
    MixerPtr m = make_mixer(22050, 4, false);
    Voice* v = playing_voice(*m, std::vector<uint8_t>(4, 40), 0x7FFF, pan, true);
    const std::vector<uint8_t> out = block(*m);
    ASSERT_EQ(out.size(), 4u);
    for (uint8_t byte : out) EXPECT_EQ(byte, reference_byte(reference_value(31, 40))) << pan;
    mixer_voice_release(v);
  }
}

// Sums too loud for the output byte are turned down just enough to fit,
// never clipped to its ends.
TEST(Mixer, LoudSumsAreTurnedDownToFitTheByte) {
  for (uint8_t sample : {uint8_t{255}, uint8_t{0}}) {
    MixerPtr m = make_mixer(22050, 4, true);
    std::vector<Voice*> voices;
    for (int k = 0; k < 4; ++k) voices.push_back(playing_voice(*m, std::vector<uint8_t>(4, sample), 0x7FFF, 0, true));
    for (uint8_t byte : block(*m)) {
      EXPECT_GT(byte, 0) << int{sample};
      EXPECT_LT(byte, 255) << int{sample};
      EXPECT_GE(std::abs(byte - 128), MIX_PEAK_LIMIT - 2) << "no further down than needed";
    }
    for (Voice* v : voices) mixer_voice_release(v);
  }
}

// The start of a race: forty engines of every level and pan, a second of
// blocks as the readback driver mixes them (690 frames at 88,320 a second).
// Nothing clips; a lone full-scale voice before and after is heard exactly
// as the volume table says, the gain back to unity within a second.
TEST(Mixer, AFieldOfVoicesNeverClipsAndALoneVoiceIsHeardUntouched) {
  constexpr int RATE = 88320, FRAMES = 690, BLOCKS_A_SECOND = 128;
  MixerPtr m = make_mixer(RATE, FRAMES, true);
  const std::vector<uint8_t> lone_samples = random_bytes(1000, 7);
  Voice* lone = playing_voice(*m, lone_samples, 0x7FFF, VOICE_PAN_LEFT, true);  // level 31 on the left
  auto lone_is_exact = [&](const std::vector<uint8_t>& out, int first_frame) {
    for (int f = 0; f < FRAMES; ++f) {
      const uint8_t heard = reference_byte(reference_value(31, lone_samples[(first_frame + f) % 1000]));
      if (out[2 * f] != heard || out[2 * f + 1] != 128) return false;
    }
    return true;
  };
  int frame = 0;
  for (int k = 0; k < 8; ++k, frame += FRAMES) ASSERT_TRUE(lone_is_exact(block(*m), frame)) << "block " << k;

  std::vector<Voice*> field;
  std::mt19937 generator(11);
  for (int k = 0; k < 40; ++k) {
    const int volume = static_cast<int>(0x2000 + generator() % 0x6000);
    const int pan = static_cast<int>(generator() % 0xFFFF) - 0x8000;
    field.push_back(playing_voice(*m, random_bytes(500 + 37 * k, 100 + k), volume, pan, true));
    mixer_voice_set_rate(field.back(), 30000 + 1500 * k);
  }
  long clipped = 0, loud = 0;
  for (int k = 0; k < BLOCKS_A_SECOND; ++k, frame += FRAMES)
    for (uint8_t byte : block(*m)) {
      clipped += byte == 0 || byte == 255;
      loud += std::abs(byte - 128) >= 64;
    }
  EXPECT_EQ(clipped, 0);
  EXPECT_GT(loud, FRAMES) << "the field is still loud";
  EXPECT_LT(m->gain, MIX_GAIN_UNITY / 2);

  for (Voice* v : field) mixer_voice_release(v);
  int32_t last_gain = m->gain;
  int blocks_to_unity = 0;
  for (; m->gain < MIX_GAIN_UNITY && blocks_to_unity < 4 * BLOCKS_A_SECOND; ++blocks_to_unity, frame += FRAMES) {
    for (uint8_t byte : block(*m)) EXPECT_TRUE(byte != 0 && byte != 255);
    EXPECT_GE(m->gain, last_gain) << "the gain only comes back";
    last_gain = m->gain;
  }
  EXPECT_LE(blocks_to_unity, BLOCKS_A_SECOND * 2) << "the lone voice is at full level again within two seconds";
  EXPECT_GE(blocks_to_unity, BLOCKS_A_SECOND / 10) << "not all at once";
  ASSERT_EQ(m->gain, MIX_GAIN_UNITY);
  EXPECT_TRUE(lone_is_exact(block(*m), frame));
  mixer_voice_release(lone);
}

TEST(Mixer, ClonesShareTheSamplesUntilTheLastIsReleased) {
  MixerPtr m = make_mixer(22050, 4, false);
  std::vector<uint8_t> samples(4, 128);
  Voice* original = mixer_voice_create(*m, 4, samples.data(), 0);
  Voice* clone = mixer_voice_clone(original);
  EXPECT_EQ(original->samples, clone->samples);
  EXPECT_EQ(clone->samples->references, 2);
  const uint8_t loud[4] = {250, 250, 250, 250};
  mixer_voice_write(original, 4, loud, 0);
  mixer_voice_release(original);
  mixer_voice_set_loop(clone, 1);
  mixer_voice_play(clone);
  EXPECT_EQ(block(*m)[0], reference_byte(reference_value(31, 250)));
  mixer_voice_release(clone);
}

TEST(Mixer, WritesWrapAtTheEndAndKeepTheLastBufferFull) {
  MixerPtr m = make_mixer(22050, 4, false);
  const std::vector<uint8_t> silence(32768, 128);
  Voice* v = mixer_voice_create(*m, 32768, silence.data(), 0);
  const std::vector<uint8_t>& bytes = v->samples->bytes;

  // 40,000 bytes: only the last 32,768 land, each where it would have.
  std::vector<uint8_t> data(40000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + i / 256);
  mixer_voice_write(v, 40000, data.data(), 0);
  for (size_t i = 40000 - 32768; i < 40000; ++i) ASSERT_EQ(bytes[i % 32768], data[i]) << i;

  // A write over the end carries on at the start; offsets wrap both ways.
  struct Case {
    int offset, first_at;
  } cases[] = {{32764, 32764}, {32768 + 5, 5}, {-2, 32766}};
  for (const Case& c : cases) {
    const uint8_t ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    mixer_voice_write(v, 10, ten, c.offset);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(bytes[(c.first_at + i) % 32768], ten[i]) << c.offset << " " << i;
  }
  mixer_voice_release(v);
}

}  // namespace
