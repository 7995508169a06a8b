// The live sound output: the software mixer on the platform's audio
// stream, mixing fragments of 1/64 s a set lead ahead of what the device
// has taken ("sound-rate", "sound-channels" and "sound-mixahead" platform
// options). Voice operations and mixing share the mixer's lock only.
#pragma once

// Opens the live output as the active driver, on the audio system started
// by start_audio_system() (the "dummy" driver when there is no device).
// The platform option "waveout" set to no leaves the game silent.
bool open_sound_output();
