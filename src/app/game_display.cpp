/*
 * Opens and closes the game's window, its OpenGL state and its sound, using the settings and
 * command line as start-up reads them. open_game_window makes the window, then prepare_game_window
 * must see it take a frame before OpenGL is set up and the heads-up textures go into the global
 * hud_art. switch_video_mode later resizes that same window from the same settings.
 * open_game_sound fills the GameLoop's sound fields and close_game_sound resets each of them, so
 * the two bracket a run.
 */
#include "app/game_display.h"

#include <SDL_opengl.h>

#include <cstdio>
#include <cstdlib>

#include "app/command_line.h"
#include "app/game_hooks.h"
#include "app/main_loop.h"
#include "core/run_settings.h"
#include "core/settings.h"
#include "data/data_file.h"
#include "data/texture_cache.h"
#include "platform/audio_device.h"
#include "platform/base/log.h"
#include "platform/display_modes.h"
#include "platform/window.h"

HudArt hud_art;

namespace {

// With the 1/16 s sleep after each miss, the window gets at least 162 × 0.0625 = 10.125 s of
// waiting to become ready.
constexpr int WINDOW_WAIT_TRIES = 162;
constexpr double WINDOW_WAIT_SECONDS = 1.0 / 16;
constexpr int READBACK_RATE = 88320;
constexpr int DEPTH_BITS = 16;

// glGetString can return null, and the empty string keeps the log's %s from receiving a null
// pointer.
const char* gl_text(GLenum name) {
  const GLubyte* text = glGetString(name);
  return text ? reinterpret_cast<const char*>(text) : "";
}

}  // namespace

void build_video_mode_choices() {
  SettingItem& item = settings.video_mode;
  item.options = video_mode_labels(display_modes());
  // A saved index that the current display modes no longer cover falls back to index 0,
  // VIDEO_MODE_DEFAULT_FULLSCREEN. For example, index 7 with only 5 choices becomes 0.
  if (item.current < 0 || item.current >= static_cast<int>(item.options.size())) item.current = 0;
}

Window* open_game_window(bool* windowed) {
  const SettingItem& mode = settings.video_mode;
  int width = 0, height = 0;
  // Only the colour bits of the configured depth pass into the window flags.
  int flags = run_settings.colour_depth & WINDOW_COLOUR_BITS;
  *windowed = mode.current == VIDEO_MODE_WINDOWED;
  if (*windowed) {
    width = settings.xres.integer;
    height = settings.yres.integer;
  } else {
    // "Default Fullscreen" is the desktop's mode (0 x 0).
    if (mode.current > VIDEO_MODE_WINDOWED && std::sscanf(mode.choice(), "%dx%d", &width, &height) != 2)
      width = height = 0;
    flags |= WINDOW_FULLSCREEN;
  }
  return create_gl_window("Bermline", width, height, flags, 0, DEPTH_BITS, 0, 0);
}

void open_game_sound(GameLoop& loop, const CommandLine& line) {
  const SoundHooks& sound = sound_hooks();
  // A recording path takes precedence over --nosound, so with one set the sound never goes to the
  // device.
  if (!line.record_audio.empty()) {
    loop.audio_recording = df_open(line.record_audio.c_str(), "wb");
    if (!loop.audio_recording) {
      voxa_log("Can't open \"%s\" for the sound recording\n", line.record_audio.c_str());
      // Without the file, the readback mixer is not opened and no tick buffer is made. Returning
      // here also skips the "No sound output" log below.
      return;
    }
    loop.sound_output = sound.open_readback(READBACK_RATE, line.audio_frames_per_tick);
    // There are two bytes per frame, matching render_tick's unsigned 8-bit stereo frames. For
    // example, 735 frames a tick give a 1470-byte buffer, zero-filled by the ().
    loop.audio_tick_bytes = line.audio_frames_per_tick * 2;
    loop.audio_tick = new uint8_t[static_cast<size_t>(loop.audio_tick_bytes)]();
  } else if (!line.no_sound) {
    // The device output is tried only when the audio system started.
    if (start_audio_system()) loop.sound_output = sound.open_output();
  }
  if (!loop.sound_output) voxa_log("No sound output: the game runs silent\n");
}

void close_game_sound(GameLoop& loop) {
  // close_output runs only for an output that opened. Every field is then reset, so a second call
  // finds them all empty.
  if (loop.sound_output) sound_hooks().close_output();
  loop.sound_output = false;
  stop_audio_system();
  if (loop.audio_recording) df_close(loop.audio_recording);
  loop.audio_recording = nullptr;
  delete[] loop.audio_tick;
  loop.audio_tick = nullptr;
}

bool prepare_game_window(Window* window, const LoopClock& clock) {
  FrameInfo* frame = nullptr;
  for (int attempt = 0; attempt < WINDOW_WAIT_TRIES && !frame; ++attempt) {
    // Events are pumped on every try, before each request for a frame.
    message_pump(window);
    frame = begin_frame(window);
    if (!frame) clock.sleep(WINDOW_WAIT_SECONDS);
  }
  if (!frame) {
    voxa_log("The window never became ready to draw\n");
    return false;
  }

  const DrawHooks& draw = draw_hooks();
  // OpenGL set-up and the glGetString calls run inside the first frame that begin_frame granted.
  draw.set_up_opengl();
  voxa_log("GL_VENDOR: %s\n", gl_text(GL_VENDOR));
  voxa_log("GL_RENDERER: %s\n", gl_text(GL_RENDERER));
  voxa_log("GL_VERSION: %s\n", gl_text(GL_VERSION));
  voxa_log("GL_EXTENSIONS: %s\n", gl_text(GL_EXTENSIONS));

  glClearColor(0.196078f, 0.6f, 0.8f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_CULL_FACE);
  // Byte alignment packs and unpacks pixel rows of any width without row padding.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (run_settings.flat_shading) glShadeModel(GL_FLAT);

  draw.load_font();
  // The textures load inside this first frame, and their ids stay in hud_art for the rest of the
  // run.
  hud_art.tach = LoadTexture("!@tach.png");
  hud_art.shifter = LoadTexture("!@shifter.png");
  hud_art.pitboard = LoadTexture("!@pitboard.png");
  hud_art.title = LoadTexture("!@title.ppm");

  if (!end_frame(window)) {
    voxa_log("The window cannot show its first frame\n");
    return false;
  }
  return true;
}

void switch_video_mode(GameLoop& loop) {
  if (!loop.window) return;
  const SettingItem& mode = settings.video_mode;
  const int colour = run_settings.colour_depth & WINDOW_COLOUR_BITS;
  // Windowed mode uses xres x yres and the colour bits with no fullscreen flag. loop.windowed
  // follows, so main_loop_pass keeps saving the window's size into the settings.
  if (mode.current == VIDEO_MODE_WINDOWED) {
    switch_mode(loop.window, settings.xres.integer, settings.yres.integer, colour);
    loop.windowed = true;
    return;
  }
  int width = 0, height = 0;
  // This is the same parse as open_game_window: an unparsable choice, or Default Fullscreen, asks
  // for 0 x 0, the desktop's size.
  if (mode.current > VIDEO_MODE_WINDOWED && std::sscanf(mode.choice(), "%dx%d", &width, &height) != 2)
    width = height = 0;
  switch_mode(loop.window, width, height, colour | WINDOW_FULLSCREEN);
  loop.windowed = false;
}
