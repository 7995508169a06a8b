// SDL's audio system and the sound device it opens. Without a usable
// device the silent "dummy" driver takes over, so the game runs on. The
// device only asks for blocks of sound; what fills them (the software
// mixer) is built above the platform and opens a stream with its filler.
#pragma once

#include <cstdint>

// Starts the audio system and checks that a device opens. Returns the name
// of the driver in use ("dummy" when no device could be used), or null when
// not even that starts. Logged either way.
const char* start_audio_system();

void stop_audio_system();

// Logs the default device ("Found a <name>"); false, with "No audio
// device", when the audio system is not running.
bool find_audio_device();

// The channels of the default device: 1 when it plays one, else 2.
int audio_device_channels();

// A stream of unsigned 8-bit sound at `rate` frames a second: the device
// calls `fill` on its own thread for each block of `bytes`, `frames` frames
// at a time (a power of two at least that long).
struct AudioStreamSpec {
  int rate = 0;
  int channels = 2;
  int frames = 0;
  void (*fill)(void* userdata, uint8_t* out, int bytes) = nullptr;
  void* userdata = nullptr;
};
struct AudioStream;

// Opens the default device, silent until started; null (logged) when it
// can't.
AudioStream* open_audio_stream(const AudioStreamSpec& spec);
void start_audio_stream(AudioStream* stream);
// Stops the device; `fill` is not called once this returns.
void close_audio_stream(AudioStream* stream);
