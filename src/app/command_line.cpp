/*
 * Walks argv once and tries each argument against a fixed chain of "--" options through the shared
 * cursor reader. It writes results into three places: the CommandLine the entry point keeps, the
 * global run settings and the saved settings. Strict numeric options end the parse with an error
 * and status 1 when their value is missing or unreadable. A few lenient ones keep or zero the old
 * value instead. Anything no option matches becomes the single file argument. The caller goes on
 * when the result is -1 and otherwise exits with the returned status.
 */
#include "app/command_line.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/run_settings.h"
#include "core/settings.h"
#include "core/units.h"

namespace {

// Both strict readers fail on a null value (option given without one) and on text sscanf cannot
// start a number from. Trailing junk is ignored, so "12abc" reads as 12.
bool read_int(const char* text, int* out) { return text && std::sscanf(text, "%d", out) == 1; }
bool read_float(const char* text, float* out) { return text && std::sscanf(text, "%f", out) == 1; }
// Integer options read leniently; a missing value leaves the old one.
void read_atoi(const char* text, int* out) {
  // atoi never fails: "--depth abc" stores 0, while a missing value keeps the old one.
  if (text) *out = std::atoi(text);
}

// Returns 1 so each option can hand its result straight back as the exit status.
int bad_arg(const char* option) {
  std::fprintf(stderr, "Bad arg for %s\n", option);
  return 1;
}

}  // namespace

int parse_command_line(int argc, char** argv, CommandLine* line) {
  RunSettings& run = run_settings;
  ArgCursor cursor;
  cursor.next = argv + 1;
  cursor.left = argc - 1;
  // Derived from the tick length dt, replacing the header's default before any option is read.
  line->audio_frames_per_tick = static_cast<int>(dt * 88320);

  while (cursor.left > 0) {
    const char* value = nullptr;
    int number = 0;
    float real = 0.0f;
    // The chain, in its fixed order; the first match wins.
    if (match_option(&cursor, "--fugly", nullptr)) { run.flat_shading = true; continue; }
    if (match_option(&cursor, "--nosound", nullptr)) { line->no_sound = true; continue; }
    if (match_option(&cursor, "--novertexarrays", nullptr)) { run.no_vertex_arrays = true; continue; }
    if (match_option(&cursor, "--nolearn", nullptr)) { run.learning = false; continue; }
    // Given both "--debug" and "--super-debug", the one later on the command line sets the level,
    // since arguments are handled in order.
    if (match_option(&cursor, "--debug", nullptr)) { run.debug_level = 1; continue; }
    if (match_option(&cursor, "--super-debug", nullptr)) { run.debug_level = 2; continue; }
    if (match_option(&cursor, "--practice", nullptr)) { run.practice = true; continue; }
    if (match_option(&cursor, "--warp", nullptr)) { line->warp = true; continue; }
    if (match_option(&cursor, "--texture-detail", &value)) {
      if (!read_int(value, &number)) return bad_arg("--texture-detail");
      // Sets both reductions at once; a later "--ground-texture-detail" can still change the
      // ground one alone. "--texture-detail 7" clamps to 4.
      run.model_texture_reduction = run.ground_texture_reduction = std::clamp(number, 0, 4);
      continue;
    }
    if (match_option(&cursor, "--ground-texture-detail", &value)) {
      if (!read_int(value, &number)) return bad_arg("--ground-texture-detail");
      run.ground_texture_reduction = std::clamp(number, 0, 4);
      continue;
    }
    if (match_option(&cursor, "--roostfrequency", &value)) {
      if (!read_int(value, &number)) return bad_arg("--roostfrequency");
      run.roost_frequency = std::clamp(number, 0, 1000);
      continue;
    }
    if (match_option(&cursor, "--erode", &value)) {
      if (!read_float(value, &real)) return bad_arg("--erode");
      run.erosion = std::clamp(static_cast<double>(real), 0.0, 1.0);
      continue;
    }
    if (match_option(&cursor, "--detail", &value)) {
      if (!read_float(value, &real)) return bad_arg("--detail");
      run.ground_detail_factor = real;
      continue;
    }
    if (match_option(&cursor, "--max-detail-distance", &value)) {
      if (!read_float(value, &real)) return bad_arg("--max-detail-distance");
      run.max_detail_distance = real;
      // The fade distance always sits 5 beyond the detail distance: "--max-detail-distance 40"
      // gives a fade distance of 45.
      run.detail_fade_distance = static_cast<double>(real) + 5.0;
      continue;
    }
    if (match_option(&cursor, "--lod-scale", &value)) {
      if (!read_float(value, &real)) return bad_arg("--lod-scale");
      // Keeps the scale strictly positive and bounded: "0" becomes 1e-6 and "1e9" becomes 1e6.
      run.model_lod_scale = std::clamp(static_cast<double>(real), 1e-6, 1e6);
      continue;
    }
    if (match_option(&cursor, "--lod-bias", &value)) {
      if (!read_float(value, &real)) return bad_arg("--lod-bias");
      run.model_lod_bias = real;
      continue;
    }
    if (match_option(&cursor, "--lock-fps", &value)) {
      if (!read_float(value, &real)) return bad_arg("--lock-fps");
      line->lock_fps = real;
      continue;
    }
    if (match_option(&cursor, "--fake-lag", &value)) {
      if (!read_float(value, &real)) return bad_arg("--fake-lag");
      // Taken in milliseconds and stored in seconds: "250" gives 0.25 s, and anything from 1000 up
      // caps at 1 s.
      run.fake_lag_seconds = std::clamp(static_cast<double>(real) * 0.001, 0.0, 1.0);
      continue;
    }
    if (match_option(&cursor, "--fake-loss", &value)) {
      if (!read_int(value, &number)) return bad_arg("--fake-loss");
      run.fake_loss_percent = std::clamp(number, 0, 100);
      continue;
    }
    if (match_option(&cursor, "--record-audio", &value)) {
      // Without a value the path is empty, which the header treats as no recording.
      line->record_audio = value ? value : "";
      continue;
    }
    if (match_option(&cursor, "--record-video", nullptr)) { line->record_video = true; continue; }
    if (match_option(&cursor, "--rotate-lineup", &value)) {
      // Unlike the strict readers, a missing or unreadable value silently keeps the previous
      // rotation.
      read_int(value, &run.rotate_lineup);
      continue;
    }
    if (match_option(&cursor, "--editor", nullptr)) { run.editor = true; continue; }
    if (match_option(&cursor, "--hidden-pause", nullptr)) { line->show_pause_overlay = false; continue; }
    if (match_option(&cursor, "--hidden-hud", nullptr)) { line->show_hud = false; continue; }
    if (match_option(&cursor, "--bikes", &value)) {
      // Accepted with a warning rather than rejected as a bad option.
      std::fprintf(stderr, "--bikes doesn't do anything anymore\n");
      continue;
    }
    // read_int writes only on success, so an unreadable width or height keeps the configured
    // resolution without any error.
    if (match_option(&cursor, "--width", &value)) { read_int(value, &settings.xres.integer); continue; }
    if (match_option(&cursor, "--height", &value)) { read_int(value, &settings.yres.integer); continue; }
    if (match_option(&cursor, "--depth", &value)) {
      read_atoi(value, &run.colour_depth);
      continue;
    }
    if (match_option(&cursor, "--draw-fps", &value)) { read_atoi(value, &settings.draw_fps.integer); continue; }
    if (match_option(&cursor, "--draw-time", &value)) { read_atoi(value, &settings.draw_time.integer); continue; }
    if (match_option(&cursor, "--draw-ping", &value)) { read_atoi(value, &settings.draw_ping.integer); continue; }
    if (match_option(&cursor, "--draw-render-stats", &value)) { read_atoi(value, &run.draw_render_stats); continue; }
    if (match_option(&cursor, "--accurate-skip", nullptr)) { run.accurate_skip = true; continue; }
    if (match_option(&cursor, "--track", &value)) {
      if (value) run.track = value;
      continue;
    }
    if (match_option(&cursor, "--connect", &value)) {
      if (value) {
        // A leading "bermline:" is stripped, so "bermline:host" and "host" set the same address.
        if (std::strncmp(value, "bermline:", 9) == 0) value += 9;
        run.server_address = value;
      }
      continue;
    }
    if (match_option(&cursor, "--password", &value)) {
      if (value) run.server_password = value;
      continue;
    }
    if (match_option(&cursor, "--chase-center", &value)) {
      float c[3];
      // All three comma-separated floats must parse, as in "0,2.5,0.5". Otherwise nothing is
      // copied and the parse fails.
      if (!value || std::sscanf(value, "%f,%f,%f", &c[0], &c[1], &c[2]) != 3) return bad_arg("--chase-center");
      std::copy(c, c + 3, line->chase_center);
      continue;
    }
    if (match_option(&cursor, "--open-home", nullptr)) {
      line->open_home = true;
      // Stops at once with status 0, so any arguments after it are never read.
      return 0;
    }
    if (match_option(&cursor, "--glfinish", nullptr)) { line->glfinish = true; continue; }
    if (match_option(&cursor, "--benchmark-race", nullptr)) {
      line->benchmark = line->benchmark_race = true;
      // Unlike "--benchmark", this leaves the sound on and takes no demo file.
      line->lock_fps = BENCHMARK_FPS;
      continue;
    }
    if (match_option(&cursor, "--benchmark", &value)) {
      // An empty demo name is rejected just like a missing one.
      if (!value || !*value) return bad_arg("--benchmark");
      // The demo counts as the one file argument, so a positional file before or after it gives
      // "Too many files!".
      if (line->has_file_argument) {
        std::fprintf(stderr, "Too many files!\n");
        return 1;
      }
      line->benchmark = true;
      line->file_argument = value;
      line->has_file_argument = true;
      line->no_sound = true;
      line->lock_fps = BENCHMARK_FPS;
      continue;
    }

    // No option matched: a positional argument (a lone "--" may have just
    // been taken, leaving nothing).
    const char* arg = take_argument(&cursor);
    // Nothing left to take, for example after a trailing "--", ends the loop.
    if (!arg) break;
    // Once a lone "--" has ended the options, names starting with '-' are accepted as files.
    if (arg[0] == '-' && !cursor.end_of_options) {
      std::fprintf(stderr, "bad option '%s'\n", arg);
      return 1;
    }
    if (line->has_file_argument) {
      std::fprintf(stderr, "Too many files!\n");
      return 1;
    }
    line->file_argument = arg;
    line->has_file_argument = true;
  }
  // -1 means every argument was consumed and start-up should go on.
  return -1;
}
