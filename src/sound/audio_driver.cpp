/*
 * Keeps one active AudioDriver and its state in file-scope pointers and forwards every sound call
 * to it. audio_open and audio_make_active set the pair only while none is active. audio_close
 * clears the pair before calling the driver's close. Each forwarding call first checks for an
 * active driver, and for voice calls a non-null voice, and otherwise returns null or 0 or does
 * nothing.
 */
#include "sound/audio_driver.h"

#include "sound/mixer.h"

namespace {

const AudioDriver* active = nullptr;
void* active_state = nullptr;

}  // namespace

void fill_mixer_voice_operations(AudioDriver* driver) {
  // A lambda because the table's voice_create receives the driver state as void*, which for these
  // drivers is a Mixer. The other operations take only the voice and are assigned the mixer
  // functions directly.
  driver->voice_create = [](void* state, int bytes, const uint8_t* samples, int rate) {
    return mixer_voice_create(*static_cast<Mixer*>(state), bytes, samples, rate);
  };
  driver->voice_clone = mixer_voice_clone;
  driver->voice_release = mixer_voice_release;
  driver->voice_play = mixer_voice_play;
  driver->voice_stop = mixer_voice_stop;
  driver->voice_set_rate = mixer_voice_set_rate;
  driver->voice_set_volume = mixer_voice_set_volume;
  driver->voice_set_pan = mixer_voice_set_pan;
  driver->voice_set_loop = mixer_voice_set_loop;
  driver->voice_position = mixer_voice_position;
  driver->voice_write = mixer_voice_write;
}

bool audio_open(const AudioDriver& driver, void* window) {
  if (active) return false;
  void* state = driver.audio_open(window);
  if (!state) return false;
  active = &driver;
  active_state = state;
  return true;
}

bool audio_make_active(const AudioDriver& driver, void* state) {
  if (active || !state) return false;
  active = &driver;
  active_state = state;
  return true;
}

// The pointers are cleared before the driver's close runs. A sound call made from inside that
// close finds no active driver, and a second audio_close does nothing.
void audio_close() {
  if (!active) return;
  const AudioDriver* driver = active;
  void* state = active_state;
  active = nullptr;
  active_state = nullptr;
  driver->audio_close(state);
}

bool audio_active() { return active != nullptr; }

int audio_update() { return active ? active->audio_update(active_state) : 0; }

const uint8_t* audio_render_tick() { return active ? active->audio_render_tick(active_state) : nullptr; }

Voice* voice_create(int bytes, const uint8_t* samples, int rate) {
  return active ? active->voice_create(active_state, bytes, samples, rate) : nullptr;
}

Voice* voice_clone(Voice* voice) { return active && voice ? active->voice_clone(voice) : nullptr; }

void voice_release(Voice* voice) {
  if (active && voice) active->voice_release(voice);
}

void voice_play(Voice* voice) {
  if (active && voice) active->voice_play(voice);
}

void voice_stop(Voice* voice) {
  if (active && voice) active->voice_stop(voice);
}

void voice_set_rate(Voice* voice, int rate) {
  if (active && voice) active->voice_set_rate(voice, rate);
}

void voice_set_volume(Voice* voice, int volume) {
  if (active && voice) active->voice_set_volume(voice, volume);
}

void voice_set_pan(Voice* voice, int pan) {
  if (active && voice) active->voice_set_pan(voice, pan);
}

void voice_set_loop(Voice* voice, int loop) {
  if (active && voice) active->voice_set_loop(voice, loop);
}

int voice_position(Voice* voice) { return active && voice ? active->voice_position(voice) : 0; }

void voice_write(Voice* voice, int count, const uint8_t* samples, int offset) {
  if (active && voice) active->voice_write(voice, count, samples, offset);
}
