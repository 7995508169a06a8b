/*
 * Offers live sound as an AudioDriver table handed to audio_open. Opening reads the rate, voice
 * budget and mix-ahead options, builds a mixer and a mix-ahead queue over it, and opens an
 * unpaused SDL device whose callback drains mixed sound from the queue. The returned LiveAudio is
 * the state passed back to close and voice_create. Closing runs in reverse: the device first, so
 * the callback has ended, then the mixer. The is_open flag allows one live output at a time.
 */
#include "platform/audio_output.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>

#include "platform/base/log.h"
#include "platform/base/options.h"
#include "sound/mix_ahead.h"
#include "sound/mixer.h"

namespace {

constexpr int DEFAULT_RATE = 22050;
constexpr int DEFAULT_MIX_AHEAD_MS = 125;
// Rates the mixer can make sense of: a fragment of at least a few frames.
constexpr int LOWEST_RATE = 4000;
constexpr int HIGHEST_RATE = 192000;

struct LiveAudio {
  SDL_AudioDeviceID device = 0;
  Mixer* mixer = nullptr;
  MixAhead queue;
  std::atomic<bool> thread_began{false};
};

bool is_open = false;

// The device asks for its next block of sound.
void fill_device(void* userdata, Uint8* stream, int length) {
  LiveAudio* audio = static_cast<LiveAudio*>(userdata);
  if (!audio->thread_began.exchange(true)) voxa_log("Audio thread begin\n");
  take_mixed_sound(&audio->queue, stream, length);
}

int device_buffer_frames(int fragment) {
  int frames = 1;
  while (frames < fragment) frames <<= 1;
  return frames;
}

// A device that plays one channel mixes everything onto it; any other
// gets stereo.
int device_channels() {
  SDL_AudioSpec spec{};
  if (SDL_GetAudioDeviceSpec(0, 0, &spec) == 0 && spec.channels == 1) return 1;
  return 2;
}

void close_live(void* state) {
  LiveAudio* audio = static_cast<LiveAudio*>(state);
  voxa_log("Closing audio\n");
  SDL_CloseAudioDevice(audio->device);  // waits for the callback to end
  if (audio->thread_began) voxa_log("Audio thread end\n");
  // The mixer outlives the device, because the callback reads it through the queue.
  destroy_mixer(audio->mixer);
  delete audio;
  is_open = false;
}

void* open_live(void*) {
  voxa_log("Opening SDL audio...\n");
  // A second open is refused while the first stays open; close_live clears the flag.
  if (is_open) {
    voxa_log("Audio already open\n");
    return nullptr;
  }
  if (!SDL_WasInit(SDL_INIT_AUDIO)) {
    voxa_log("No audio device\n");
    return nullptr;
  }
  const char* name = SDL_GetAudioDeviceName(0, 0);
  voxa_log("Found a %s\n", name ? name : SDL_GetCurrentAudioDriver());

  const int budget = voxa_option_int("sound-channels", DEFAULT_CHANNEL_BUDGET);
  const int asked_rate = voxa_option_int("sound-rate", DEFAULT_RATE);
  // Out-of-range rates are clamped and logged: sound-rate 1000 plays at 4000.
  const int rate = std::clamp(asked_rate, LOWEST_RATE, HIGHEST_RATE);
  if (rate != asked_rate) voxa_log("sound-rate %d is out of range, using %d\n", asked_rate, rate);
  const int fragment = rate / FRAGMENTS_PER_SECOND;
  const int ahead = mix_ahead_fragments(voxa_option_int("sound-mixahead", DEFAULT_MIX_AHEAD_MS));
  voxa_log("Waveout rate: %d\n", rate);
  voxa_log("Waveout channels: %d\n", budget);
  // Converts the fragment count back to milliseconds for the log.
  voxa_log("Waveout mixahead: %d\n", ahead * 1000 / FRAGMENTS_PER_SECOND);

  LiveAudio* audio = new LiveAudio;
  const int channels = device_channels();
  audio->mixer = create_mixer(rate, fragment, channels == 2, budget);
  // The queue is ready before the device opens, since the callback reads it as soon as the device
  // is unpaused.
  set_up_mix_ahead(&audio->queue, audio->mixer, ahead);
  SDL_AudioSpec wanted{};
  wanted.freq = rate;
  wanted.format = AUDIO_U8;
  wanted.channels = static_cast<Uint8>(channels);
  wanted.samples = static_cast<Uint16>(device_buffer_frames(fragment));
  wanted.callback = fill_device;
  wanted.userdata = audio;
  SDL_AudioSpec obtained{};
  // No changes allowed: SDL converts to the device's own format.
  audio->device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (audio->device == 0) {
    voxa_log("Can't open the audio device: %s\n", SDL_GetError());
    destroy_mixer(audio->mixer);
    delete audio;
    return nullptr;
  }
  is_open = true;
  voxa_log("Audio opened!\n");
  SDL_PauseAudioDevice(audio->device, 0);
  return audio;
}

AudioDriver make_driver() {
  AudioDriver d{};
  d.audio_open = open_live;
  d.audio_close = close_live;
  // Live output reports 1 on every update and has no rendered buffer to give.
  d.audio_update = [](void*) { return 1; };
  d.audio_render_tick = [](void*) -> const uint8_t* { return nullptr; };
  fill_mixer_voice_operations(&d);
  // Set after fill_mixer_voice_operations, so this routing through the state's mixer is the one
  // that stands.
  d.voice_create = [](void* state, int bytes, const uint8_t* samples, int rate) {
    return mixer_voice_create(*static_cast<LiveAudio*>(state)->mixer, bytes, samples, rate);
  };
  return d;
}

const AudioDriver driver = make_driver();

}  // namespace

bool open_sound_output() {
  // waveout defaults to on; when it is turned off, no driver is opened.
  if (!voxa_option_bool("waveout", 1)) {
    voxa_log("No sound output: waveout is off\n");
    return false;
  }
  return audio_open(driver, nullptr);
}
