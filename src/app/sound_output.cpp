/*
 * Builds the live audio driver. open_live reads the rate, channel budget and mix-ahead options,
 * creates a mixer with a mix-ahead queue, and opens a platform stream whose fill callback drains
 * that queue. The LiveAudio object is the driver state: close_live and voice creation cast their
 * state argument back to it. A file-level flag refuses a second open while one is live.
 * open_sound_output hands the driver to audio_open unless "waveout" is off.
 */
#include "app/sound_output.h"

#include <algorithm>

#include "platform/audio_device.h"
#include "platform/base/log.h"
#include "platform/base/options.h"
#include "sound/audio_driver.h"
#include "sound/mix_ahead.h"
#include "sound/mixer.h"

namespace {

constexpr int DEFAULT_RATE = 22050;
constexpr int DEFAULT_MIX_AHEAD_MS = 125;
// Rates the mixer can make sense of: a fragment of at least a few frames.
constexpr int LOWEST_RATE = 4000;
constexpr int HIGHEST_RATE = 192000;

struct LiveAudio {
  AudioStream* stream = nullptr;
  Mixer* mixer = nullptr;
  MixAhead queue;
};

bool is_open = false;

// Only drains the queue; mixing ahead is done through the mix-ahead queue set up on the mixer.
void fill_stream(void* userdata, uint8_t* out, int bytes) {
  take_mixed_sound(&static_cast<LiveAudio*>(userdata)->queue, out, bytes);
}

void close_live(void* state) {
  LiveAudio* audio = static_cast<LiveAudio*>(state);
  voxa_log("Closing audio\n");
  // The stream closes before the mixer is destroyed, since its fill callback reads a queue that
  // mixes from that mixer.
  close_audio_stream(audio->stream);
  destroy_mixer(audio->mixer);
  delete audio;
  is_open = false;
}

void* open_live(void*) {
  voxa_log("Opening SDL audio...\n");
  if (is_open) {
    voxa_log("Audio already open\n");
    return nullptr;
  }
  if (!find_audio_device()) return nullptr;

  const int budget = voxa_option_int("sound-channels", DEFAULT_CHANNEL_BUDGET);
  const int asked_rate = voxa_option_int("sound-rate", DEFAULT_RATE);
  // A sound-rate of 2000 becomes 4000 and the change is logged.
  const int rate = std::clamp(asked_rate, LOWEST_RATE, HIGHEST_RATE);
  if (rate != asked_rate) voxa_log("sound-rate %d is out of range, using %d\n", asked_rate, rate);
  // With fragments of 1/64 s, the default 22050 gives 344 frames per fragment, the remainder
  // dropped.
  const int fragment = rate / FRAGMENTS_PER_SECOND;
  const int ahead = mix_ahead_fragments(voxa_option_int("sound-mixahead", DEFAULT_MIX_AHEAD_MS));
  voxa_log("Waveout rate: %d\n", rate);
  voxa_log("Waveout channels: %d\n", budget);
  // The lead is logged after conversion to whole fragments and back, so it can differ from the
  // asked milliseconds by rounding.
  voxa_log("Waveout mixahead: %d\n", ahead * 1000 / FRAGMENTS_PER_SECOND);

  LiveAudio* audio = new LiveAudio;
  const int channels = audio_device_channels();
  // The mixer makes stereo only when the device reports exactly two channels.
  audio->mixer = create_mixer(rate, fragment, channels == 2, budget);
  set_up_mix_ahead(&audio->queue, audio->mixer, ahead);
  AudioStreamSpec spec;
  spec.rate = rate;
  spec.channels = channels;
  spec.frames = fragment;
  spec.fill = fill_stream;
  spec.userdata = audio;
  audio->stream = open_audio_stream(spec);
  // On failure the mixer and object are freed and is_open stays false, so a later open may try
  // again.
  if (!audio->stream) {
    destroy_mixer(audio->mixer);
    delete audio;
    return nullptr;
  }
  is_open = true;
  voxa_log("Audio opened!\n");
  start_audio_stream(audio->stream);
  return audio;
}

AudioDriver make_driver() {
  AudioDriver d{};
  d.audio_open = open_live;
  d.audio_close = close_live;
  // Live mixing is pulled by the stream callback, so the update always returns 1 and no tick block
  // is rendered.
  d.audio_update = [](void*) { return 1; };
  d.audio_render_tick = [](void*) -> const uint8_t* { return nullptr; };
  fill_mixer_voice_operations(&d);
  // Voices created through this driver go into the mixer of the LiveAudio passed as state.
  d.voice_create = [](void* state, int bytes, const uint8_t* samples, int rate) {
    return mixer_voice_create(*static_cast<LiveAudio*>(state)->mixer, bytes, samples, rate);
  };
  return d;
}

// Built once at static initialisation; open_sound_output passes it with a null argument, which
// open_live ignores.
const AudioDriver driver = make_driver();

}  // namespace

bool open_sound_output() {
  // With a default of 1, sound stays on unless the option is set off.
  if (!voxa_option_bool("waveout", 1)) {
    voxa_log("No sound output: waveout is off\n");
    return false;
  }
  return audio_open(driver, nullptr);
}
