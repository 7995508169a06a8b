/*
 * Supplies a software-mixer audio driver that renders only on request, one tick per call, with no
 * thread of its own. open_readback_audio opens a mixer at the caller's rate and tick size and
 * activates it with the shared driver table. That table's render hook mixes one block into
 * whatever mixer state it is given.
 */
#include "sound/readback_audio.h"

#include "platform/base/log.h"
#include "platform/base/options.h"
#include "sound/mixer.h"

namespace {

constexpr int DEFAULT_FRAMES_PER_TICK = 690;

void* open_mixer(int rate, int frames) {
  voxa_log("Opening readback audio...\n");
  Mixer* m = create_mixer(rate, frames, true, voxa_option_int("sound-channels", DEFAULT_CHANNEL_BUDGET));
  if (!m) {
    voxa_log("Malloc failed\n");
    return nullptr;
  }
  voxa_log("Audio opened!\n");
  return m;
}

AudioDriver make_driver() {
  AudioDriver d{};
  d.audio_open = [](void*) { return open_mixer(READBACK_AUDIO_RATE, DEFAULT_FRAMES_PER_TICK); };
  d.audio_close = [](void* state) {
    voxa_log("Closing audio\n");
    destroy_mixer(static_cast<Mixer*>(state));
  };
  d.audio_update = [](void*) { return 1; };
  d.audio_render_tick = [](void* state) { return mix_block(*static_cast<Mixer*>(state)); };
  fill_mixer_voice_operations(&d);
  return d;
}

const AudioDriver driver = make_driver();

}  // namespace

bool open_readback_audio(int rate, int frames_per_tick) {
  if (audio_active()) {
    voxa_log("Audio already open\n");
    return false;
  }
  void* state = open_mixer(rate, frames_per_tick);
  // A mixer that fails to open (null) short-circuits, so audio_make_active is only handed a real
  // state.
  return state && audio_make_active(driver, state);
}
