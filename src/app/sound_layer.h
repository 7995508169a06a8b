// The sound layer as the main loop's sound table: the live output or the
// readback mixer of a recording, and an engine voice for every bike, heard
// from the camera the scene was last drawn from.
#pragma once

struct EngineSoundVoice;
struct GameLoop;

// Installs the sound hooks and the race's engine voice hooks. The loop's
// view gives the chase camera's motion for the Doppler shift.
void install_sound_layer(const GameLoop* loop);

// The engine voice of a slot (0..39); its voice is null when the slot has
// no bike or there is no sound output.
const EngineSoundVoice& slot_engine_voice(int slot);
