// The track editor as the main loop's editor table: the editor's camera
// view with its overlay, its keys and mouse, and leaving it with every bike
// lifted out of the edited ground.
#pragma once

// Installs the editor hooks and the track loader's editor entries (the
// editor's state follows the loaded track). Only with "--editor".
void install_editor_layer();

// Lifts every bike whose wheels or bodies are below the ground so that it
// stands on it again; returns how many bikes moved.
int lift_bikes_out_of_ground();
