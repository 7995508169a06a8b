/*
 * Brings up SDL's audio subsystem and opens output streams on the default device.
 * start_audio_system proves that a device opens by opening a throwaway probe, or else switches to
 * the silent dummy driver. stop_audio_system undoes it, and the `started` flag links the two. A
 * stream copies its spec and hands SDL a callback that forwards each requested block to the spec's
 * fill function on the audio thread. Streams open paused, start_audio_stream unpauses them, and
 * they are closed before the stream object is freed.
 */
#include "platform/audio_device.h"

#include <SDL.h>

#include <atomic>

#include "platform/base/log.h"

namespace {

constexpr int PROBE_RATE = 22050;
constexpr int PROBE_SAMPLES = 512;

bool started = false;

// A device of the current driver opens (and is closed again at once).
bool device_opens() {
  SDL_AudioSpec wanted{};
  wanted.freq = PROBE_RATE;
  wanted.format = AUDIO_U8;
  wanted.channels = 2;
  wanted.samples = PROBE_SAMPLES;
  SDL_AudioSpec obtained{};
  // Any change is allowed, so a failure here means no device of this driver opens at all, not that
  // the probe format was refused.
  SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_ANY_CHANGE);
  if (device == 0) return false;
  SDL_CloseAudioDevice(device);
  return true;
}

// Rounds up to a power of two: 441 gives 512, 512 stays 512, and anything at or below 1 gives 1.
int device_buffer_frames(int frames) {
  int power = 1;
  while (power < frames) power <<= 1;
  return power;
}

}  // namespace

struct AudioStream {
  SDL_AudioDeviceID device = 0;
  AudioStreamSpec spec;
  // Atomic because the audio thread sets it and close_audio_stream reads it.
  std::atomic<bool> thread_began{false};
};

namespace {

// The device asks for its next block of sound.
void fill_device(void* userdata, Uint8* out, int bytes) {
  AudioStream* stream = static_cast<AudioStream*>(userdata);
  // exchange returns the old value, so only the first callback logs.
  if (!stream->thread_began.exchange(true)) voxa_log("Audio thread begin\n");
  stream->spec.fill(stream->spec.userdata, out, bytes);
}

}  // namespace

const char* start_audio_system() {
  if (started) return SDL_GetCurrentAudioDriver();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    if (device_opens()) {
      started = true;
      voxa_log("Audio driver \"%s\"\n", SDL_GetCurrentAudioDriver());
      return SDL_GetCurrentAudioDriver();
    }
    // Shut down before the driver hint changes, so the next init picks the dummy driver.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  voxa_log("No audio device (%s): the sound stays silent on the \"dummy\" driver\n", SDL_GetError());
  // Over whatever driver the environment names, which may be the one that failed.
  SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    voxa_log("Can't start the \"dummy\" audio driver: %s\n", SDL_GetError());
    return nullptr;
  }
  started = true;
  return SDL_GetCurrentAudioDriver();
}

void stop_audio_system() {
  if (!started) return;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  // Lets a later start try the environment's driver again instead of the dummy.
  SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  started = false;
}

bool find_audio_device() {
  if (!SDL_WasInit(SDL_INIT_AUDIO)) {
    voxa_log("No audio device\n");
    return false;
  }
  const char* name = SDL_GetAudioDeviceName(0, 0);
  voxa_log("Found a %s\n", name ? name : SDL_GetCurrentAudioDriver());
  return true;
}

int audio_device_channels() {
  SDL_AudioSpec spec{};
  if (SDL_GetAudioDeviceSpec(0, 0, &spec) == 0 && spec.channels == 1) return 1;
  return 2;
}

AudioStream* open_audio_stream(const AudioStreamSpec& spec) {
  AudioStream* stream = new AudioStream;
  stream->spec = spec;
  SDL_AudioSpec wanted{};
  wanted.freq = spec.rate;
  wanted.format = AUDIO_U8;
  wanted.channels = static_cast<Uint8>(spec.channels);
  wanted.samples = static_cast<Uint16>(device_buffer_frames(spec.frames));
  wanted.callback = fill_device;
  wanted.userdata = stream;
  SDL_AudioSpec obtained{};
  // No changes allowed: SDL converts to the device's own format.
  stream->device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (stream->device == 0) {
    voxa_log("Can't open the audio device: %s\n", SDL_GetError());
    delete stream;
    return nullptr;
  }
  return stream;
}

void start_audio_stream(AudioStream* stream) {
  if (stream) SDL_PauseAudioDevice(stream->device, 0);
}

void close_audio_stream(AudioStream* stream) {
  if (!stream) return;
  SDL_CloseAudioDevice(stream->device);  // waits for the callback to end
  if (stream->thread_began) voxa_log("Audio thread end\n");
  delete stream;
}
