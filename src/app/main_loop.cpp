/*
 * Runs the game frame by frame: begin_main_loop resets the GameLoop, and run_main_loop repeats
 * main_loop_pass until it returns false. Each pass fixes the view, draws the frame if the window
 * gives one, updates the engine sounds and works out the frame's game time, paced to the server
 * when connected. It then runs run_tick until the simulated time reaches the target. Each tick
 * takes the input events due by its wall time through handle_input_event, applies the control
 * channels to the local bike, exchanges with the server and steps the race.
 */
#include "app/main_loop.h"

#include <SDL_opengl.h>

#include <cstring>

#include "app/command_line.h"
#include "app/game_flow.h"
#include "app/game_hooks.h"
#include "core/messages.h"
#include "core/race_clock.h"
#include "core/run_settings.h"
#include "core/settings.h"
#include "core/units.h"
#include "data/data_file.h"
#include "physics/bike.h"
#include "physics/bike_controls.h"
#include "physics/physics_world.h"
#include "platform/base/log.h"
#include "platform/base/stop_signals.h"
#include "platform/input.h"
#include "platform/window.h"
#include "race/race_session.h"
#include "race/race_setup.h"
#include "race/rider_snapshot.h"
#include "race/standings.h"
#include "track/terrain.h"
#include "track/track.h"
#include "track/timing_gates.h"

namespace {

// This is the share of the volume kept when the menu covers a race the player is not riding. Over
// the player's own race, the menu silences it.
constexpr double MENU_OVER_SPECTATING_VOLUME = 0.25;
constexpr double TEXT_HEIGHT = 1.0 / 15;
constexpr int PAUSED_TEXT_LINE = 0;
constexpr int WARMUP_TEXT_LINE = 27;
constexpr float HALF = 0.5f;

// With the default network hooks, connected() returns false, so the game is always offline.
bool offline() { return !network_hooks().connected(); }

// A setting counts as on only when its chosen label is exactly "Yes".
bool yes(const SettingItem& item) { return std::strcmp(item.choice(), "Yes") == 0; }

float terrain_height_under(double x, double z) {
  return TerrainHeightAt(track().terrain, static_cast<float>(x), static_cast<float>(z));
}

int viewed_slot(const GameLoop& loop) { return loop.view.viewed_slot; }

bool viewed_has_bike(const GameLoop& loop) { return rider_snapshot(viewed_slot(loop)).present; }

// This runs at the start of each pass, so draw_frame and the ticks read a view mode already
// checked against the track and the viewed bike.
void fix_view(GameLoop& loop) {
  ViewFacts facts;
  facts.track_loaded = track_is_loaded();
  facts.viewed_is_local = viewed_is_local(loop);
  facts.viewed_has_bike = viewed_has_bike(loop);
  fix_view_mode(&loop.view, facts);
}

// The camera of a chase or free view.
bool camera_pose(GameLoop& loop, CameraPose* pose) {
  ViewState& view = loop.view;
  // A chase camera needs the viewed bike. Without one, the pose is left unset, the last pose is
  // kept, and draw_frame clears the frame instead.
  if (view.view_mode == VIEW_CHASE) {
    const RiderSnapshot& bike = rider_snapshot(view.viewed_slot);
    if (!bike.present) return false;
    *pose = chase_camera(view, bike, !viewed_is_local(loop), yes(settings.rigid_camera), loop.line->chase_center,
                         terrain_height_under);
    // Only the chase view moves the listener with the bike; a free view leaves the last velocity
    // in place.
    view.listener_velocity = bike.velocity;
  } else {
    pose->eye = view.free.position;
    pose->target = view.free.position + free_camera_direction(view.free);
  }
  view.last_pose = *pose;
  view.has_last_pose = true;
  return true;
}

// Draws the frame by view mode; false when the window is gone.
bool draw_frame(GameLoop& loop) {
  const DrawHooks& draw = draw_hooks();
  const CommandLine& line = *loop.line;
  const int mode = loop.view.view_mode;
  const int slot = viewed_slot(loop);
  // The projection is set every frame from the current size, which main_loop_pass updates from
  // each granted frame.
  draw.set_projection(loop.screen_width, loop.screen_height);
  CameraPose pose;
  switch (mode) {
    case VIEW_RIDER:
      draw.rider_view(slot);
      break;
    case VIEW_CHASE:
    case VIEW_FREE:
      if (camera_pose(loop, &pose))
        draw.scene_from(pose.eye, pose.target);
      else
        clear_frame();
      break;
    case VIEW_EDITOR:
      editor_hooks().draw();
      break;
    default:
      draw.title_screen();
      break;
  }
  // The HUD is drawn only for the rider and chase views, but the overlay board goes on every
  // mode's frame.
  if (line.show_hud) {
    if (mode == VIEW_RIDER || mode == VIEW_CHASE) draw.hud(slot);
    draw.overlay_board(slot, loop.pacing.frame_time);
  }
  // Pictures of the race itself: no pause text, no menu.
  if (line.record_video && !loop.paused && track_is_loaded())
    record_video_frame(&loop.video, loop.screen_width, loop.screen_height);
  // The screenshot comes after the HUD but before the pause text, the warm-up text and the menu,
  // so none of those appear in it. The request is cleared whatever the capture did.
  if (loop.screenshot_wanted) {
    take_screenshot(&loop.screenshots, loop.screen_width, loop.screen_height);
    loop.screenshot_wanted = false;
  }
  if (loop.paused && line.show_pause_overlay) draw.centred_text("Paused", PAUSED_TEXT_LINE, TEXT_HEIGHT);
  // The warm-up notice shows only while online and viewing the player's own bike.
  if (viewed_is_local(loop) && !offline() && network_hooks().warming_up())
    draw.centred_text("Warmup mode - collisions disabled", WARMUP_TEXT_LINE, TEXT_HEIGHT);
  if (loop.menu.open) menu_hooks().draw(loop);
  // On request from the command line, glFinish blocks until the frame's GL commands have
  // completed.
  if (line.glfinish) glFinish();
  // A false result from end_frame ends the main loop.
  return end_frame(loop.window);
}

void update_sound(GameLoop& loop) {
  if (!loop.sound_output) return;
  double factor = 0;
  // The volume is silent while paused or editing and full with the menu closed. It is a quarter
  // when the menu covers someone else's race, and silent when the menu covers the player's own
  // race.
  if (!loop.paused && loop.view.view_mode != VIEW_EDITOR) {
    if (!loop.menu.open)
      factor = 1;
    else if (!viewed_is_local(loop))
      factor = MENU_OVER_SPECTATING_VOLUME;
  }
  // The setting is scaled by 0.1. A setting of 10 with the menu closed gives 1.0, and 6 under the
  // menu while spectating gives 0.25 × 6 × 0.1 = 0.15.
  const double volume = factor * settings.volume.value * 0.1;
  const SoundHooks& sound = sound_hooks();
  // Only slots with a bike present get an engine voice, and the mixer updates after all of them.
  for (int slot = 0; slot < RACE_SLOTS; ++slot)
    if (rider_snapshot(slot).present) sound.update_engine(slot, volume);
  sound.update_mixer();
}

// Where the pointer is now; true when it moved since the last look.
bool update_pointer_position(GameLoop& loop) {
  // Without both axes the position never changes, so no move is ever reported.
  if (!loop.cursor_x || !loop.cursor_y) return false;
  const int x = read_axis(loop.cursor_x), y = read_axis(loop.cursor_y);
  const bool moved = x != loop.menu.pointer_x || y != loop.menu.pointer_y;
  loop.menu.pointer_x = x;
  loop.menu.pointer_y = y;
  return moved;
}

// The pointer over the menu: dragging, or picking the row under it.
void read_pointer(GameLoop& loop) {
  const bool moved = update_pointer_position(loop);
  // Nothing happens while the menu is closed or the pointer stayed put.
  if (!loop.menu.open || !moved) return;
  const MenuHooks& menu = menu_hooks();
  // A held button turns movement into a drag, sent to the menu as MENU_KEY_POINTER. Otherwise the
  // row under the pointer becomes the cursor row, except while pots are watched; a result of -1
  // leaves the cursor where it was.
  if (loop.pointer_held) {
    menu.key(loop, MENU_KEY_POINTER);
  } else if (!watching_pots(loop.pots)) {
    const int row = menu.row_at(loop, loop.menu.pointer_x, loop.menu.pointer_y);
    if (row >= 0) loop.menu.cursor_row = row;
  }
}

// The local bike takes the channels; a spectator's camera moves with them.
void apply_controls(GameLoop& loop) {
  const int slot = viewed_slot(loop);
  Bike* b = race.slot_bike[slot];
  const float* ch = loop.controls.control_channels.data();
  // Without a local bike on the viewed slot, the channels steer the spectator camera instead.
  if (!(viewed_is_local(loop) && b)) {
    steer_spectator_camera(&loop.view, ch, &rider_snapshot(slot));
    return;
  }
  // The abort is checked on each tick, and fires on every tick that back-up stays pushed past
  // half.
  if (race.time_trial && yes(settings.time_trial_abort) && ch[CHANNEL_BACK_UP] > HALF) restart_time_trial_attempt();
  if (race.slot_control[slot] != CONTROL_LOCAL) return;
  const double steer = ch[CHANNEL_STEER];
  // Reverse steering flips the sign, so a channel of 0.3 steers -0.3.
  set_steer(*b, yes(settings.reverse_steering) ? -steer : steer);
  set_front_brake(*b, ch[CHANNEL_FRONT_BRAKE]);
  set_rear_brake(*b, ch[CHANNEL_REAR_BRAKE]);
  set_throttle(*b, ch[CHANNEL_THROTTLE]);
  const bool dab_pushed = ch[CHANNEL_DAB] > HALF;
  // With sticky dab, each push past half since the last tick flips dab_on, and the bike gets 1 or
  // 0. Without sticky dab, the raw channel goes through.
  if (dab_pushed && !loop.dab_was_pushed) loop.dab_on = !loop.dab_on;
  loop.dab_was_pushed = dab_pushed;
  set_dab(*b, yes(settings.sticky_dab) ? (loop.dab_on ? 1.0 : 0.0) : ch[CHANNEL_DAB]);
  set_back_up(*b, ch[CHANNEL_BACK_UP]);
  set_lean(*b, ch[CHANNEL_LEAN]);
  // The lever pulled in disengages at once; letting it out engages at most
  // 4 per second.
  set_clutch(*b, ch[CHANNEL_CLUTCH]);
  const float shift = ch[CHANNEL_SHIFT];
  // Past half in either direction asks for one gear: 0.7 gives 1, -0.6 gives -1 and 0.4 gives 0.
  // shift_gear receives that value on every tick the channel stays there.
  shift_gear(*b, shift > HALF ? 1 : shift < -HALF ? -1 : 0);
}

void record_audio_tick(GameLoop& loop) {
  // A tick of mixed sound is written only when the file, the readback output and the buffer all
  // exist.
  if (!loop.audio_recording || !loop.sound_output || !loop.audio_tick) return;
  sound_hooks().render_tick(loop.audio_tick, loop.line->audio_frames_per_tick);
  // audio_tick_bytes is two bytes per frame, the size render_tick filled.
  df_write(loop.audio_recording, loop.audio_tick, loop.audio_tick_bytes);
}

void handle_due_events(GameLoop& loop) {
  long seconds = 0, microseconds = 0;
  // This is the wall time when this tick was due. Earlier ticks of the frame take only events that
  // had arrived by then, so a press lands on the tick nearest to when it happened.
  tick_wall_time(loop.pacing, &seconds, &microseconds);
  // The frame's last tick takes every event waiting.
  const bool present = loop.pacing.simulated >= loop.pacing.target;
  int code = 0;
  bool pressed = false;
  while (present ? next_event(loop.window, &code, &pressed)
                 : next_event_due(loop.window, seconds, microseconds, &code, &pressed)) {
    const bool was_open = loop.menu.open;
    const int was_page = loop.menu.page;
    handle_input_event(loop, code, pressed);
    // A key that opened or closed the menu, or changed its page, sets key_lock. main_loop_pass
    // clears it before the next frame's ticks.
    if (loop.menu.open != was_open || loop.menu.page != was_page) loop.menu.key_lock = true;
  }
}

void run_tick(GameLoop& loop) {
  // Simulated time moves first, so every early return below still uses up the tick and the
  // tick_due loop ends.
  loop.pacing.simulated += dt;
  // The channels are rebuilt every tick from the held rows, after the due events have updated
  // those rows.
  clear_channels(&loop.controls);
  handle_due_events(loop);
  if (watching_pots(loop.pots)) watch_pots(&loop.pots);
  add_rows_to_channels(&loop.controls);

  const bool online = !offline();
  // Offline, the race stands still behind the menu.
  if (loop.menu.open && viewed_is_local(loop) && !online) return;
  // Offline, the editor's tick replaces the race; online, the exchange and the race go on beneath
  // it.
  if (loop.view.view_mode == VIEW_EDITOR) {
    editor_hooks().tick();
    if (!online) return;
  }
  if (!loop.menu.open && track_is_loaded()) apply_controls(loop);
  // Online, the game is never paused.
  if (online) loop.paused = false;
  const NetworkHooks& network = network_hooks();
  // The exchange runs on every tick that reaches it, even while paused or with no track loaded.
  network.exchange();
  if (!track_is_loaded()) loop.view.view_mode = VIEW_NO_TRACK;
  if (loop.paused || loop.view.view_mode == VIEW_NO_TRACK) return;
  // Online, the race waits until the server's clock has started.
  if (online && network.server_tick() < 1) return;
  // Only the race step itself is timed into race_tick_seconds and counted in ticks_run.
  const double began = loop.clock.now();
  race_tick();
  loop.race_tick_seconds += loop.clock.now() - began;
  ++loop.ticks_run;
  record_audio_tick(loop);
}

void change_viewed_rider(GameLoop& loop, int direction) {
  // Changing riders is allowed when spectating, when online during warm-up, or with the spy
  // setting on.
  const bool allowed = !viewed_is_local(loop) || (!offline() && network_hooks().warming_up()) || settings.spy.integer;
  if (!allowed) return;
  int order[RACE_SLOTS];
  const int count = race.results.standings_count;
  for (int i = 0; i < count; ++i) order[i] = race.results.standings[i].slot;
  // The neighbour is chosen from the standings' slot order, not from the slot numbers.
  loop.view.viewed_slot = neighbour_in_standings(loop.view.viewed_slot, direction, order, count);
}

bool key_of(const GameLoop&, int code, int binding) {
  // NO_KEY_CODE never matches, so a binding whose key is unset cannot fire.
  return code != NO_KEY_CODE && settings.bindings[static_cast<size_t>(binding)].key_code == code;
}

}  // namespace

// A track counts as loaded once its terrain has heights.
bool track_is_loaded() { return !track().terrain.heights.empty(); }

bool viewed_is_local(const GameLoop& loop) {
  const int slot = loop.view.viewed_slot;
  // Local means the slot has a bike and the local player controls it.
  return race.slot_bike[slot] && race.slot_control[slot] == CONTROL_LOCAL;
}

void bind_controls(GameLoop& loop) {
  loop.cursor_x = open_axis(loop.window, "cursor-x");
  loop.cursor_y = open_axis(loop.window, "cursor-y");
  build_control_map(&loop.controls);
  for (ControlBinding& binding : settings.bindings) resolve_binding(loop.window, &binding);
  resolve_menu_keys(loop.window, &loop.menu.keys);
}

void release_controls(GameLoop& loop) {
  stop_pot_watching(&loop.pots);
  close_axis(loop.cursor_x);
  close_axis(loop.cursor_y);
  // Nulling the axes makes update_pointer_position report no movement from then on.
  loop.cursor_x = loop.cursor_y = nullptr;
  for (ControlBinding& binding : settings.bindings) release_binding(&binding);
}

void begin_main_loop(GameLoop& loop, Window* window, const CommandLine* line, const LoopClock& clock) {
  loop.window = window;
  loop.line = line;
  loop.clock = clock;
  loop.view = ViewState();
  loop.view.viewed_slot = race.first_viewed_slot;
  loop.screen_width = window->width;
  loop.screen_height = window->height;
  // The menu starts on its first page; its keys, pointer and chat stay.
  loop.menu.open = run_settings.server_address.empty();
  loop.menu.page = loop.menu.cursor_row = 0;
  loop.menu.key_lock = loop.menu.quit = false;
  loop.paused = false;
  loop.pacing = FramePacing();
  // Timing starts here, so the first frame's game time counts from the loop's start instead of
  // from clock zero, which would hit the 0.125 s cap.
  loop.pacing.last_frame = clock.now();
  // Recorded video goes to standard output.
  loop.video.out = line->record_video ? stdout : nullptr;
  loop.screenshot_wanted = false;
}

bool main_loop_pass(GameLoop& loop) {
  // The loop ends on the menu's quit, a stop signal or the window's close request.
  if (loop.menu.quit || stop_signal_received() || window_close_requested(loop.window)) return false;
  fix_view(loop);

  // When the window gives no frame, drawing is skipped, but sound, pacing and ticks still run.
  if (FrameInfo* frame = begin_frame(loop.window)) {
    loop.screen_width = frame->width;
    loop.screen_height = frame->height;
    // A window cut to fit the display leaves the size the player asked for.
    if (loop.windowed && !window_size_was_fitted(loop.window, frame->width, frame->height)) {
      settings.xres.integer = frame->width;
      settings.yres.integer = frame->height;
    }
    if (!draw_frame(loop)) return false;
  }
  update_sound(loop);

  double game_time = frame_game_time(&loop.pacing, loop.clock, loop.line->lock_fps, loop.line->warp);
  const NetworkHooks& network = network_hooks();
  // When connected, the frame's game time is stretched or shrunk so the local race keeps step with
  // the server's tick.
  if (network.connected()) game_time = paced_to_server(game_time, network.server_tick(), race_clock, race.gate_drop_tick);
  advance_frame(&loop.pacing, game_time);

  read_pointer(loop);
  // The key_lock set by the previous frame's ticks is cleared after the pointer is read and before
  // this frame's ticks.
  loop.menu.key_lock = false;
  while (tick_due(loop.pacing)) run_tick(loop);

  // The warp restart is checked after this frame's ticks, once the leader has finished.
  if (loop.line->warp && track_is_loaded()) warp_restart(loop);
  if (track_is_loaded()) draw_hooks().update_terrain();
  // Messages age by the game clock, not by wall time.
  age_messages(loop.pacing.game_clock);
  return true;
}

void run_main_loop(GameLoop& loop) {
  while (main_loop_pass(loop)) {
  }
}

void handle_input_event(GameLoop& loop, int code, bool pressed) {
  // The control rows see every event first, so a key held when the menu opens is still released
  // when let go.
  apply_key_to_rows(&loop.controls, code, pressed);
  const MenuKeys& keys = loop.menu.keys;
  if (keys.is(code, MENU_CURSOR_LEFT)) {
    // The left cursor button's press and release set the drag state.
    loop.pointer_held = pressed;
    // A press acts where the pointer is, even when it moved in this frame.
    if (pressed) update_pointer_position(loop);
  }

  // While pots are watched, Esc stops the watch and any other press becomes a binding. Releases do
  // nothing more, and the menu sees no event at all.
  if (watching_pots(loop.pots)) {
    if (pressed && keys.is(code, MENU_ESC))
      stop_pot_watching(&loop.pots);
    else if (pressed)
      bind_key_while_watching(loop.window, &loop.pots, code);
    return;
  }
  MenuState& menu = loop.menu;
  if (pressed && keys.is(code, MENU_ESC)) {
    // Esc toggles the menu. Opening always starts on page 0, and either way the cursor goes to the
    // top row.
    if (!menu.open) menu.page = 0;
    menu.open = !menu.open;
    menu.cursor_row = 0;
    return;
  }
  if (menu.open) {
    if (pressed) menu_hooks().key(loop, code);
    // A menu key may unload the track, so the view switches to the no-track mode at once.
    if (!track_is_loaded()) loop.view.view_mode = VIEW_NO_TRACK;
    return;
  }
  int& mode = loop.view.view_mode;
  // The console key opens the chat page, except in the editor.
  if (pressed && key_of(loop, code, BIND_CONSOLE) && mode != VIEW_EDITOR) {
    menu.open = true;
    menu.page = MENU_PAGE_CHAT;
    menu.cursor_row = 0;
    return;
  }
  if (mode == VIEW_NO_TRACK) return;
  // In the editor, a key the editor uses goes no further, whether pressed or released.
  if (mode == VIEW_EDITOR && editor_hooks().key(code, pressed)) return;
  if (!pressed) return;

  if (key_of(loop, code, BIND_PAUSE) && offline()) loop.paused = !loop.paused;
  // Step runs one race tick while paused, without the controls, the network exchange or the audio
  // recording of run_tick.
  if (key_of(loop, code, BIND_STEP) && loop.paused) {
    race_tick();
    ++loop.ticks_run;
  }
  if (code == KEY_CODE_TAB) {
    // Leaving the editor with Tab rebuilds the terrain, lets the editor finish, and empties the
    // physics contact joints before the view cycles.
    if (mode == VIEW_EDITOR) {
      draw_hooks().rebuild_terrain();
      editor_hooks().finish();
      dJointGroupEmpty(physics.contacts);
    }
    cycle_view(&loop.view, run_settings.editor);
  }
  // Rewind and skip seek the demo playback backwards or forwards.
  if (key_of(loop, code, BIND_REWIND)) seek_playback(-1);
  if (key_of(loop, code, BIND_SKIP)) seek_playback(1);
  if (key_of(loop, code, BIND_PREV)) change_viewed_rider(loop, -1);
  if (key_of(loop, code, BIND_NEXT)) change_viewed_rider(loop, 1);
  // The screenshot is taken when the next frame is drawn, and cannot be requested from the editor.
  if (key_of(loop, code, BIND_SCREENSHOT) && mode != VIEW_EDITOR) loop.screenshot_wanted = true;
}
