// The readback driver: the software mixer rendering on demand, one tick of
// sound at a time, so a recording lines up with the race tick for tick.
// No audio thread; every call comes from the game thread.
#pragma once

#include "sound/audio_driver.h"

// Frames per second that make one tick of 1/128 s exactly 690 frames.
constexpr int READBACK_AUDIO_RATE = 88320;

// Opens the readback mixer (stereo, unsigned 8 bits, the "sound-channels"
// budget) at `rate` frames per second, rendering `frames_per_tick` frames
// a tick, and makes it the active driver. False when a driver is active
// already or the values are unusable.
bool open_readback_audio(int rate, int frames_per_tick);
