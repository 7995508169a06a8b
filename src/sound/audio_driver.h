// The voice interface the game plays sound through: a table of
// operations that each output driver fills in, and the one active driver
// the game's calls go to. Without an active driver every call does nothing
// (voices come back null), so the game runs silent.
#pragma once

#include <cstdint>

struct Voice;

struct AudioDriver {
  // Opens the output for a window; the driver's state, or null.
  void* (*audio_open)(void* window);
  void (*audio_close)(void* state);
  // Once per rendered frame; 1.
  int (*audio_update)(void* state);
  // One tick of mixed sound (drivers that render on demand), else null.
  const uint8_t* (*audio_render_tick)(void* state);
  // Voices of unsigned 8-bit samples; rate 0 is the output rate.
  Voice* (*voice_create)(void* state, int bytes, const uint8_t* samples, int rate);
  Voice* (*voice_clone)(Voice* voice);
  void (*voice_release)(Voice* voice);
  void (*voice_play)(Voice* voice);
  void (*voice_stop)(Voice* voice);
  void (*voice_set_rate)(Voice* voice, int rate);
  void (*voice_set_volume)(Voice* voice, int volume);  // 0..0x7FFF
  void (*voice_set_pan)(Voice* voice, int pan);        // -0x7FFF left .. 0x7FFF right
  void (*voice_set_loop)(Voice* voice, int loop);
  int (*voice_position)(Voice* voice);  // byte offset being played, 0 when not playing
  void (*voice_write)(Voice* voice, int count, const uint8_t* samples, int offset);
};

// The software mixer's voice operations (voice_clone on) and a voice_create
// whose state is a Mixer, for the drivers built on it.
void fill_mixer_voice_operations(AudioDriver* driver);

// Opens a driver and makes it the active one. Nothing happens (false) when
// a driver is active already or the driver fails to open.
bool audio_open(const AudioDriver& driver, void* window);
// Makes a driver opened by other means the active one (false when one is).
bool audio_make_active(const AudioDriver& driver, void* state);
// Closes the active driver, if any.
void audio_close();
bool audio_active();

// The active driver's operations.
int audio_update();
const uint8_t* audio_render_tick();
Voice* voice_create(int bytes, const uint8_t* samples, int rate);
Voice* voice_clone(Voice* voice);
void voice_release(Voice* voice);
void voice_play(Voice* voice);
void voice_stop(Voice* voice);
void voice_set_rate(Voice* voice, int rate);
void voice_set_volume(Voice* voice, int volume);
void voice_set_pan(Voice* voice, int pan);
void voice_set_loop(Voice* voice, int loop);
int voice_position(Voice* voice);
void voice_write(Voice* voice, int count, const uint8_t* samples, int offset);
