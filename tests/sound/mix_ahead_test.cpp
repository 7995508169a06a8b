// Mixing ahead of the device: the lead from "sound-mixahead" and the queue
// that hands the mixer's fragments to a device in blocks of any size.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "sound/mix_ahead.h"
#include "sound/mixer.h"

namespace {

TEST(MixAhead, TheLeadInFragmentsOfASixtyFourthOfASecond) {
  struct Case {
    int milliseconds, fragments;
  } cases[] = {{0, 1}, {-50, 1}, {15, 1}, {16, 1}, {32, 2}, {125, 8}, {500, 32}, {2000, 32}, {INT_MAX, 32}};
  for (const Case& c : cases) EXPECT_EQ(mix_ahead_fragments(c.milliseconds), c.fragments) << c.milliseconds;
}

// A looping ramp, so every byte handed out tells where in the sound it is.
struct RampSound {
  Mixer* mixer;
  Voice* voice;
  explicit RampSound(int frames) {
    mixer = create_mixer(22050, frames, true, DEFAULT_CHANNEL_BUDGET);
    std::vector<uint8_t> ramp(251);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<uint8_t>(i + 3);
    voice = mixer_voice_create(*mixer, static_cast<int>(ramp.size()), ramp.data(), 0);
    mixer_voice_set_loop(voice, 1);
    mixer_voice_set_pan(voice, VOICE_PAN_LEFT);
    mixer_voice_play(voice);
  }
  ~RampSound() {
    mixer_voice_release(voice);
    destroy_mixer(mixer);
  }
};

TEST(MixAhead, HandsOutTheFragmentsInOrderKeepingTheLeadMixed) {
  constexpr int FRAGMENT = 344;  // 22050 / 64
  for (int ahead : {1, 8, 32}) {
    RampSound device(FRAGMENT), reference(FRAGMENT);
    MixAhead queue;
    set_up_mix_ahead(&queue, device.mixer, ahead);
    // The same sound mixed block after block, straight from a second mixer.
    std::vector<uint8_t> expected;
    long taken = 0;
    for (int request : {1, 7, 512, 4096, 2, 100 * FRAGMENT * 2, 333}) {
      std::vector<uint8_t> out(static_cast<size_t>(request));
      take_mixed_sound(&queue, out.data(), request);
      taken += request;
      while (static_cast<long>(expected.size()) < taken) {
        const uint8_t* next = mix_block(*reference.mixer);
        expected.insert(expected.end(), next, next + 2 * FRAGMENT);
      }
      for (int i = 0; i < request; ++i)
        ASSERT_EQ(out[static_cast<size_t>(i)], expected[static_cast<size_t>(taken - request + i)])
            << "ahead " << ahead << " byte " << taken - request + i;
      // Whole fragments mixed, at least the lead beyond what was taken and
      // less than one fragment more.
      const long mixed = queue.fragments_mixed * 2 * FRAGMENT;
      EXPECT_GE(mixed - taken, ahead * 2L * FRAGMENT) << ahead << " after " << taken;
      EXPECT_LT(mixed - taken, (ahead + 1) * 2L * FRAGMENT) << ahead << " after " << taken;
    }
  }
}

}  // namespace
