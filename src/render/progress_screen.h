// The progress screen shown while a race is built or a track loads: the
// title picture, the step in white at the top-left and the build label at
// the bottom-right, presented at once so the player sees something move
// instead of a frozen window.
#pragma once

// Where the screen is shown: a frame begun on the game's window (false
// when it cannot be drawn now) and presented. The defaults show nothing:
// headless programs and tests only log the texts.
struct ProgressOutput {
  bool (*begin)(int* width, int* height) = [](int*, int*) { return false; };
  void (*present)() = [] {};
};
void set_progress_output(const ProgressOutput& output);

inline const char* const BUILD_LABEL = "2010-07-07 snapshot";

// Draws the screen into the current frame (the overlay's size).
void draw_progress_screen(const char* text);

// Logs a non-empty text, then draws the screen and presents it.
void show_progress(const char* text);
