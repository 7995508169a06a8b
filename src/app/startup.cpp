#include "app/startup.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/benchmark.h"
#include "app/command_line.h"
#include "app/config_file.h"
#include "app/draw_layer.h"
#include "app/editor_layer.h"
#include "app/game_data_check.h"
#include "app/game_display.h"
#include "app/game_flow.h"
#include "app/game_hooks.h"
#include "app/main_loop.h"
#include "app/menu_layer.h"
#include "app/network_layer.h"
#include "app/sound_layer.h"
#include "autopilot/autopilot.h"
#include "core/messages.h"
#include "core/run_settings.h"
#include "core/settings.h"
#include "core/units.h"
#include "data/data_dirs.h"
#include "platform/base/fatal.h"
#include "platform/base/log.h"
#include "platform/base/paths.h"
#include "platform/base/stop_signals.h"
#include "platform/window.h"
#include "race/demo_list.h"
#include "race/demo_playback.h"
#include "race/points_series.h"
#include "race/race_core.h"
#include "race/race_session.h"
#include "race/race_setup.h"
#include "track/track.h"
#include "track/track_list.h"
#include "track/track_load.h"
#include "ui/bike_choices.h"
#include "ui/menu.h"

namespace {

// What start-up opened, for the shut-down to close in its order.
struct Started {
  GameLoop loop;
  bool race_core = false;
};

// Out of memory: the sound and the window close before the message box.
GameLoop* open_display = nullptr;
void close_display_for_fatal_exit() {
  if (!open_display) return;
  close_game_sound(*open_display);
  destroy_gl_window(open_display->window);
  open_display->window = nullptr;
  open_display = nullptr;
}

// The shut-down steps, in order.
int shut_down(Started& started) {
  GameLoop& loop = started.loop;
  network_hooks().disconnect();
  record_series_result(false);
  if (started.race_core) stop_race_core();
  release_controls(loop);
  open_display = nullptr;
  close_game_sound(loop);
  if (loop.line && loop.line->record_video) voxa_log("Recorded %d video frames\n", loop.video.frames_written);
  destroy_gl_window(loop.window);
  loop.window = nullptr;
  quit_display_system();
  save_config();
  return 0;
}

// The benchmark's window: "--width" x "--height" (the "xres" and "yres"
// settings) in a window, whatever video mode the player chose, which stays
// as it was.
Window* open_benchmark_window() {
  const int mode = settings.video_mode.current;
  settings.video_mode.current = VIDEO_MODE_WINDOWED;
  bool windowed = false;
  Window* window = open_game_window(&windowed);
  settings.video_mode.current = mode;
  return window;
}

}  // namespace

int bermline_main(int argc, char** argv) {
  install_out_of_memory_handler();
  install_stop_signals();
  CommandLine line;
  run_settings = RunSettings();
  reset_settings();

  open_home_and_log("lastlog.txt");
  if (!find_game_data()) {
    voxa_message_box("Problem starting Bermline", "Can't find game data\n");
    return 0;
  }

  for (std::string& name : settings.server_name_history) name.clear();
  clear_messages();
  build_video_mode_choices();
  apply_stability_preset(settings.stability.value);
  build_texture_choices();
  load_config();
  derive_render_settings();

  int status = parse_command_line(argc, argv, &line);
  if (line.open_home) {
    open_home_folder();
    return 0;
  }
  if (status >= 0) return status;
  if (!run_settings.server_address.empty()) run_settings.track.clear();

  if (!build_track_list()) {
    std::fprintf(stderr, "No tracks found\n");
    return 1;
  }
  select_track(run_settings.track);
  // The menu's choice: a track that is not there falls back to the list's.
  if (!run_settings.track.empty()) run_settings.track = track_list.dirs[static_cast<size_t>(track_list.selected)];
  build_demo_list();

  // Without a window there is no game; the configuration stays as it was.
  Started started;
  GameLoop& loop = started.loop;
  loop.line = &line;
  loop.window = line.benchmark ? open_benchmark_window() : open_game_window(&loop.windowed);
  if (!loop.window) {
    voxa_message_box("Problem starting Bermline", "%s", voxa_last_error() ? voxa_last_error() : "Can't create window!\n");
    return 1;
  }
  open_display = &loop;
  set_fatal_cleanup(close_display_for_fatal_exit);
  install_draw_layer(loop.window);
  install_menu_layer(&loop);
  install_sound_layer(&loop);
  install_network_layer(&loop);
  if (run_settings.editor) install_editor_layer();
  open_game_sound(loop, line);
  const LoopClock clock = platform_loop_clock();
  if (!prepare_game_window(loop.window, clock)) return shut_down(started);
  bind_controls(loop);

  // The race's share of start-up: the physics world, the empty lineup, and
  // the first race when a track (or a demo) was named.
  install_autopilot();
  start_race_core();
  start_first_race(line);
  started.race_core = true;

  if (line.benchmark) {
    // Frames are drawn as fast as they come: the loop never waits.
    const LoopClock unpaced{clock.now, [](double) {}};
    begin_main_loop(loop, loop.window, &line, unpaced);
    const int status = run_benchmark(loop);
    shut_down(started);
    return status;
  }
  begin_main_loop(loop, loop.window, &line, clock);
  voxa_log("Entering the main loop\n");
  run_main_loop(loop);
  voxa_log("Leaving the main loop\n");
  return shut_down(started);
}
