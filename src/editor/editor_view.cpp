/*
 * Turns the mouse and keys into editor actions and draws the editor's overlay. Each tick moves the
 * file's own camera from the held keys and picks the ground under the pointer by marching a ray.
 * While the left button holds an open stroke, the tick feeds the pointer to the current tool's dab
 * or move call. A press on the ground starts a stroke, or places, selects or copies something
 * depending on the tool; releasing the left button ends the stroke. The overlay draws outlines for
 * gates, starts, scenery, decals, the copy source, the ramp and the brush, projected over the
 * scene, then the status and help lines.
 */
#include "editor/editor_view.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "editor/editor.h"
#include "platform/key_names.h"
#include "render/gl_api.h"
#include "render/gl_state.h"
#include "render/text.h"
#include "track/terrain.h"
#include "track/track.h"

namespace {

// Kept between ticks. editor_view_prepare resets it for each loaded track, and editor_camera_pose
// turns it into an eye and a target.
EditorCamera camera;

// Keys by their set-1 scan codes.
constexpr int KEY_1 = 0x02, KEY_0 = 0x0B, KEY_MINUS = 0x0C, KEY_EQUALS = 0x0D, KEY_Q = 0x10, KEY_W = 0x11, KEY_E = 0x12,
              KEY_R = 0x13, KEY_Y = 0x15, KEY_K = 0x25, KEY_C = 0x2E, KEY_O = 0x18, KEY_P = 0x19, KEY_LEFT_BRACKET = 0x1A, KEY_RIGHT_BRACKET = 0x1B, KEY_A = 0x1E,
              KEY_S = 0x1F, KEY_D = 0x20, KEY_F = 0x21, KEY_H = 0x23, KEY_Z = 0x2C, KEY_F2 = 0x3C, KEY_F5 = 0x3F, KEY_CTRL = 0x1D,
              KEY_RIGHT_CTRL = 0x11D, KEY_UP = 0x148, KEY_PAGE_UP = 0x149, KEY_LEFT = 0x14B, KEY_RIGHT = 0x14D,
              KEY_DOWN = 0x150, KEY_PAGE_DOWN = 0x151, KEY_DELETE = 0x153;

// Indexed by scan code. editor_view_key sets an entry on press and clears it on release;
// move_camera reads it every tick.
bool held[KEY_SCAN_COUNT] = {};
// Tracks only the left button. Right presses act once and never hold a stroke open.
bool left_button = false;
bool help_shown = true;
// The ground under the pointer as the last tick found it.
bool pointer_on_ground = false;
// These keep the last hit when the pointer leaves the ground, so they are current only while
// pointer_on_ground is true.
double pointer_x = 0, pointer_z = 0;

// A code outside the array reads as not held instead of indexing past the end.
bool is_held(int scan) { return scan >= 0 && scan < KEY_SCAN_COUNT && held[scan]; }
bool ctrl_held() { return is_held(KEY_CTRL) || is_held(KEY_RIGHT_CTRL); }

// Picks with scene_camera, the camera the scene was drawn with, over the overlay's pixel size. A
// miss clears pointer_on_ground but leaves the coordinates at the previous hit.
void read_pointer() {
  int px = 0, py = 0;
  SDL_GetMouseState(&px, &py);
  const Overlay& o = overlay();
  double x = 0, z = 0;
  pointer_on_ground = pick_ground(scene_camera, o.width, o.height, px, py, &x, &z);
  if (pointer_on_ground) pointer_x = x, pointer_z = z;
}

// These tools reshape heights through brush_dab. Paint also dabs but is tested separately in the
// tick.
bool is_height_tool(int tool) {
  return tool == TOOL_RAISE || tool == TOOL_LOWER || tool == TOOL_SMOOTH || tool == TOOL_FLATTEN || tool == TOOL_SMUDGE ||
         tool == TOOL_FLOW || tool == TOOL_COPY;
}

float ground(double x, double z) { return TerrainHeightAt(track().terrain, static_cast<float>(x), static_cast<float>(z)); }

// A button pressed on the ground: the tool starts its stroke there.
void press_on_ground(bool right) {
  EditorState& ed = editor();
  const float x = static_cast<float>(pointer_x), z = static_cast<float>(pointer_z);
  // Picking always reaches at least 6 world units, so small brushes can still grab items. A radius
  // of 2 gives a reach of 6; a radius of 8 gives 8.
  const float reach = std::max(ed.brush.radius, 6.0f);
  switch (ed.tool) {
    case TOOL_RAMP:
      // The ramp takes two clicks. The first stores the start point and its ground height. The
      // second builds the whole ramp inside one stroke, so a single undo removes it.
      if (!ed.ramp_started) {
        ed.ramp_started = true;
        ed.ramp_x = x, ed.ramp_z = z, ed.ramp_height = ground(x, z);
        editor_message("Ramp from here: click where it ends");
      } else {
        ed.ramp_started = false;
        begin_stroke();
        make_ramp(ed.ramp_x, ed.ramp_z, ed.ramp_height, x, z, ground(x, z));
        end_stroke();
      }
      return;
    case TOOL_GATE:
      if (right) {
        add_gate(x, z);
        return;
      }
      // A left press selects the nearest gate within reach, or -1, and opens a stroke only when
      // one was found, so dragging over empty ground changes nothing.
      ed.selected_gate = gate_near(x, z, reach);
      if (ed.selected_gate >= 0) begin_stroke();
      return;
    case TOOL_START:
      if (right) {
        add_start(x, z);
        return;
      }
      ed.selected_start = start_near(x, z, reach);
      if (ed.selected_start >= 0) begin_stroke();
      return;
    case TOOL_SCENERY:
      if (right) {
        // A copy of the chosen billboard or statue (or the nearest one) where clicked.
        SceneryPick source = ed.selected_scenery.index >= 0 ? ed.selected_scenery : scenery_near(x, z, 1e9f);
        // A search radius of 1e9 makes scenery_near return the nearest item anywhere. A negative
        // result from the copy call means nothing was copied. The selection moves to the new copy
        // only on success.
        int made = source.statue ? copy_statue(source, x, z) : copy_billboard(source, x, z);
        if (made >= 0) ed.selected_scenery = SceneryPick{source.statue, made};
        else editor_message("Choose a billboard or statue of the track to copy");
        return;
      }
      ed.selected_scenery = scenery_near(x, z, reach);
      if (ed.selected_scenery.index >= 0) begin_stroke();
      return;
    case TOOL_DECALS:
      if (right) {
        // A copy of the chosen decal (or the nearest one) where clicked.
        const int source = ed.selected_decal >= 0 ? ed.selected_decal : decal_near(x, z, 1e9f);
        // Unlike scenery, the selection stays on the source decal after it is copied.
        if (copy_decal(source, x, z) < 0) editor_message("The track has no decal to copy");
        return;
      }
      ed.selected_decal = decal_near(x, z, reach);
      if (ed.selected_decal >= 0) begin_stroke();
      return;
    default:
      // For the height and paint tools, a right press only sets the copy brush's source; the other
      // tools ignore it.
      if (right) {
        if (ed.tool == TOOL_COPY) set_copy_source(x, z);
        return;
      }
      // Flatten records the ground height under the first press, and the stroke then pulls the
      // ground towards that height.
      if (ed.tool == TOOL_FLATTEN) ed.flatten_height = ground(x, z);
      begin_stroke();
      return;
  }
}

// Moves the camera by the held keys, one tick's worth.
void move_camera() {
  // Movement scales with the distance, so it feels the same at any zoom: at a distance of 80, each
  // tick moves 80 × 0.8 / 128 = 0.5 units.
  const double step = camera.distance * 0.8 / 128;
  double forward = 0, side = 0;
  if (is_held(KEY_UP) || is_held(KEY_W)) forward += step;
  // S is ignored while Ctrl is held, so Ctrl+S saves without also moving the camera back.
  if (is_held(KEY_DOWN) || (is_held(KEY_S) && !ctrl_held())) forward -= step;
  if (is_held(KEY_RIGHT) || is_held(KEY_D)) side += step;
  if (is_held(KEY_LEFT) || is_held(KEY_A)) side -= step;
  // Forward follows the yaw, so yaw 0 moves towards +z. Side is the perpendicular: at yaw 0,
  // holding D lowers target_x.
  const double s = std::sin(camera.yaw), c = std::cos(camera.yaw);
  camera.target_x += s * forward - c * side;
  camera.target_z += c * forward + s * side;
  const double extent = track().terrain.extent;
  // The target stays inside the field's square, from 0 to the extent, on both axes.
  camera.target_x = std::clamp(camera.target_x, 0.0, extent);
  camera.target_z = std::clamp(camera.target_z, 0.0, extent);
  if (is_held(KEY_Q)) camera.yaw -= 1.2 / 128;
  if (is_held(KEY_E)) camera.yaw += 1.2 / 128;
  // Each tick, zoom changes the distance by 1/128 of itself, and the distance is held between 10
  // and 2000.
  if (is_held(KEY_PAGE_UP)) camera.distance = std::max(10.0, camera.distance * (1 - 1.0 / 128));
  if (is_held(KEY_PAGE_DOWN)) camera.distance = std::min(2000.0, camera.distance * (1 + 1.0 / 128));
}

// The projection of a world point onto the overlay; false behind the camera.
bool to_overlay(const Vec3& p, double* ox, double* oy) {
  // Depth is measured along the view direction, the opposite of back. Points nearer than 0.5 are
  // dropped, which keeps the division away from zero and keeps points behind the camera off the
  // overlay.
  const Vec3 rel = p - scene_camera.position;
  const double depth = -dot(rel, scene_camera.back);
  if (depth < 0.5) return false;
  *ox = dot(rel, scene_camera.right) / depth;
  *oy = dot(rel, scene_camera.up) / depth;
  return true;
}

// A circle lying on the ground, drawn as a line loop over the scene.
void ground_circle(double x, double z, double radius, const float colour[4]) {
  bind_texture(0);
  glColor4fv(colour);
  glBegin(GL_LINE_STRIP);
  // Points behind the camera split the loop into separate strips, so no line is drawn across the
  // gap. open records whether the current strip has any vertices yet.
  bool open = false;
  // The loop draws 49 points over 48 segments; the last point repeats the angle of the first,
  // which closes the circle.
  for (int k = 0; k <= 48; ++k) {
    const double a = k * 2 * M_PI / 48;
    const double cx = x + radius * std::cos(a), cz = z + radius * std::sin(a);
    double ox, oy;
    // Each point is lifted 0.2 above the ground height at that spot, so the circle follows the
    // slope.
    if (!to_overlay(Vec3{cx, ground(cx, cz) + 0.2, cz}, &ox, &oy)) {
      if (open) glEnd(), glBegin(GL_LINE_STRIP);
      open = false;
      continue;
    }
    glVertex2d(ox, oy);
    open = true;
  }
  glEnd();
}

void ground_segment(double x0, double z0, double x1, double z1, const float colour[4]) {
  double ax, ay, bx, by;
  // The whole segment is dropped when either end fails to project.
  if (!to_overlay(Vec3{x0, ground(x0, z0) + 0.2, z0}, &ax, &ay) || !to_overlay(Vec3{x1, ground(x1, z1) + 0.2, z1}, &bx, &by))
    return;
  bind_texture(0);
  glColor4fv(colour);
  glBegin(GL_LINES);
  glVertex2d(ax, ay);
  glVertex2d(bx, by);
  glEnd();
}

void draw_markers() {
  const EditorState& ed = editor();
  const TrackTiming& timing = track().timing;
  static const float GATE[4] = {1.0f, 0.85f, 0.1f, 0.9f}, SELECTED[4] = {1.0f, 0.2f, 0.2f, 1.0f},
                     START[4] = {0.3f, 0.8f, 1.0f, 0.9f};
  // Gates and starts are both shown while either of their two tools is active.
  if (ed.tool == TOOL_GATE || ed.tool == TOOL_START) {
    for (size_t k = 0; k < timing.gates.size(); ++k) {
      const TimingGate& g = timing.gates[k];
      const float* colour = static_cast<int>(k) == ed.selected_gate ? SELECTED : GATE;
      ground_circle(g.centre[0], g.centre[2], g.radius, colour);
      // The gate line across the way riders pass, and the way they go.
      const double len = std::hypot(g.direction[0], g.direction[2]);
      // A gate whose direction has no horizontal part gets only its circle.
      if (len <= 0) continue;
      const double dx = g.direction[0] / len, dz = g.direction[2] / len;
      // The crossing line runs from centre ± radius along (dz, -dx), which is perpendicular to the
      // unit direction. The second segment points from the centre along the direction, one radius
      // long.
      ground_segment(g.centre[0] - dz * g.radius, g.centre[2] + dx * g.radius, g.centre[0] + dz * g.radius,
                     g.centre[2] - dx * g.radius, colour);
      ground_segment(g.centre[0], g.centre[2], g.centre[0] + dx * g.radius, g.centre[2] + dz * g.radius, colour);
    }
    for (size_t k = 0; k < timing.start_positions.size(); ++k) {
      const StartPosition& s = timing.start_positions[k];
      const float* colour = static_cast<int>(k) == ed.selected_start ? SELECTED : START;
      ground_circle(s.x, s.z, 0.8, colour);
      // The heading line puts sin on x and cos on z, the same convention as the camera's yaw, and
      // is 2.5 units long.
      ground_segment(s.x, s.z, s.x + 2.5 * std::sin(s.heading), s.z + 2.5 * std::cos(s.heading), colour);
    }
  }
  if (ed.tool == TOOL_SCENERY) {
    static const float ITEM[4] = {0.9f, 0.5f, 1.0f, 0.9f};
    const TrackScenery& sc = track().scenery;
    // Only the track's own items, from first_track_billboard or first_track_statue onwards, are
    // outlined; a negative first index counts as 0, and items without a texture are skipped.
    for (size_t k = static_cast<size_t>(std::max(sc.first_track_billboard, 0)); k < sc.billboards.size(); ++k)
      if (sc.billboards[k].texture)
        ground_circle(sc.billboards[k].x, sc.billboards[k].z, 1.0,
                      !ed.selected_scenery.statue && ed.selected_scenery.index == static_cast<int>(k) ? SELECTED : ITEM);
    for (size_t k = static_cast<size_t>(std::max(sc.first_track_statue, 0)); k < sc.statues.size(); ++k)
      if (sc.statues[k].texture)
        ground_circle(sc.statues[k].x, sc.statues[k].z, 1.5,
                      ed.selected_scenery.statue && ed.selected_scenery.index == static_cast<int>(k) ? SELECTED : ITEM);
  }
  if (ed.tool == TOOL_DECALS) {
    static const float DECAL[4] = {0.4f, 1.0f, 0.5f, 0.9f};
    const std::vector<Decal>& decals = track().terrain.decals;
    for (size_t k = 0; k < decals.size(); ++k) {
      const Decal& d = decals[k];
      const float* colour = static_cast<int>(k) == ed.selected_decal ? SELECTED : DECAL;
      // The decal's outline, its corners as the ground pictures place them.
      const double ux = d.cos_angle * d.size * d.aspect * 0.5, uz = -d.sin_angle * d.size * d.aspect * 0.5;
      const double vx = d.sin_angle * d.size * 0.5, vz = d.cos_angle * d.size * 0.5;
      const double cx[4] = {d.x - ux - vx, d.x + ux - vx, d.x + ux + vx, d.x - ux + vx};
      const double cz[4] = {d.z - uz - vz, d.z + uz - vz, d.z + uz + vz, d.z - uz + vz};
      for (int c = 0; c < 4; ++c) ground_segment(cx[c], cz[c], cx[(c + 1) % 4], cz[(c + 1) % 4], colour);
    }
  }
  if (ed.tool == TOOL_COPY && ed.copy_source_set) {
    static const float SOURCE[4] = {0.3f, 1.0f, 1.0f, 0.9f};
    // Where the ground comes from: the chosen source, or during a stroke
    // the place at the stroke's offset from the pointer.
    double sx = ed.copy_source_x, sz = ed.copy_source_z;
    // During a copy stroke, the source marker follows the pointer at the offset fixed when the
    // copy began.
    if (ed.stroking && ed.copy_started && pointer_on_ground) sx = pointer_x + ed.copy_dx, sz = pointer_z + ed.copy_dz;
    ground_circle(sx, sz, ed.brush.radius, SOURCE);
    ground_circle(sx, sz, 0.5, SOURCE);
  }
  if (ed.tool == TOOL_RAMP && ed.ramp_started) {
    static const float RAMP[4] = {1.0f, 0.5f, 0.1f, 1.0f};
    ground_circle(ed.ramp_x, ed.ramp_z, 1.0, RAMP);
    if (pointer_on_ground) ground_segment(ed.ramp_x, ed.ramp_z, pointer_x, pointer_z, RAMP);
  }
  // The outer circle shows the brush radius and the inner one half of it.
  if (pointer_on_ground) {
    static const float BRUSH[4] = {1.0f, 1.0f, 1.0f, 0.9f}, INNER[4] = {1.0f, 1.0f, 1.0f, 0.4f};
    ground_circle(pointer_x, pointer_z, ed.brush.radius, BRUSH);
    ground_circle(pointer_x, pointer_z, ed.brush.radius * 0.5, INNER);
  }
}

void draw_help() {
  const Overlay& o = overlay();
  const EditorState& ed = editor();
  const float WHITE[4] = {1, 1, 1, 1}, YELLOW[4] = {1.0f, 0.9f, 0.3f, 1};
  char status[256];
  const Terrain& t = track().terrain;
  // A paint kind beyond the tile count shows no name. Otherwise only the part after the last slash
  // of the texture name is shown.
  std::string kind = ed.paint_kind < t.tile_count ? t.tile_texture_name[static_cast<size_t>(ed.paint_kind)] : "";
  size_t slash = kind.rfind('/');
  if (slash != std::string::npos) kind = kind.substr(slash + 1);
  // The status line shows the tool, the brush size and strength, the ground kind while painting,
  // the undo depth, and "(unsaved)" when any of the four changed flags is set.
  std::snprintf(status, sizeof status, "Editor: %s   brush %.0f  strength %.1f%s%s   undo %zu%s",
                editor_tool_name(ed.tool), ed.brush.radius, ed.brush.strength, ed.tool == TOOL_PAINT ? "   ground " : "",
                ed.tool == TOOL_PAINT ? kind.c_str() : "", ed.undo_steps.size(),
                ed.ground_changed || ed.timing_changed || ed.scenery_changed || ed.decals_changed ? "   (unsaved)" : "");
  TextPlace place;
  // Lines of up to about 80 characters fit across a 4:3 or 5:4 window.
  place.height = 2 * o.half_height * 0.022;
  place.x = -o.half_width * 0.97;
  place.y = o.half_height * 0.98;
  place.max_width = 2 * o.half_width * 0.95;
  draw_text_line(place, YELLOW, status);
  if (help_shown) {
    static const char* const LINES[] = {
        "1 Raise  2 Lower  3 Smooth  4 Flatten  5 Ramp  6 Paint  7 Gates  8 Starts",
        "9 Smudge  0 Flow  C Copy  O Scenery  K Decals",
        "Left drag: use the tool, or move the nearest   R F: turn   Delete: remove",
        "Right click: a new gate or start, a copy of the chosen scenery or decal,",
        "  or where the copy brush takes the ground from",
        "[ ] brush size   - = strength   P next ground   Z undo   Y redo",
        "F2 or Ctrl+S save   F5 ray-tracer scene   H hides this   Tab leaves",
        "Arrows or WASD move   Q E turn   PgUp PgDn zoom"};
    for (const char* line : LINES) {
      // Each help line sits 1.2 text heights below the one before it.
      place.y -= place.height * 1.2;
      draw_text_line(place, WHITE, line);
    }
  }
}

}  // namespace

EditorCamera& editor_camera() { return camera; }

// The eye sits `distance` from the ground target, raised by sin(pitch) and set back horizontally
// against the yaw. At yaw 0, pitch 0.9 and distance 80, the eye is about 62.7 above the target and
// 49.7 towards -z.
void editor_camera_pose(Vec3* eye, Vec3* target) {
  *target = Vec3{camera.target_x, ground(camera.target_x, camera.target_z), camera.target_z};
  const double horizontal = camera.distance * std::cos(camera.pitch);
  *eye = *target + Vec3{-std::sin(camera.yaw) * horizontal, camera.distance * std::sin(camera.pitch),
                        -std::cos(camera.yaw) * horizontal};
}

bool pick_ground(const SceneCamera& cam, int width, int height, int px, int py, double* x, double* z) {
  const Terrain& t = track().terrain;
  if (t.heights.empty() || width <= 0 || height <= 0) return false;
  // Pixel centres map to -1..1 across the window, with y flipped so the top row is near +1. For
  // example, px 0 in a window 640 wide gives nx = -0.998.
  const double nx = (px + 0.5) / width * 2 - 1, ny = 1 - (py + 0.5) / height * 2;
  Vec3 dir = -cam.back + cam.right * (nx * cam.half_width) + cam.up * (ny * cam.half_height);
  dir = dir / length(dir);
  // March along the ray until it is below the ground, then narrow down.
  const double step = std::max(0.25, static_cast<double>(t.spacing) * 0.5);
  const double far = 4.0 * t.extent + 1000.0;
  Vec3 prev = cam.position;
  // A camera that is already below the ground picks nothing.
  if (prev.y < ground(prev.x, prev.z)) return false;
  for (double d = step; d < far; d += step) {
    Vec3 p = cam.position + dir * d;
    if (p.y <= ground(p.x, p.z)) {
      Vec3 above = prev, below = p;
      // Twenty-four halvings shrink the gap between the points above and below the ground by a
      // factor of about 16 million.
      for (int k = 0; k < 24; ++k) {
        Vec3 mid = (above + below) * 0.5;
        (mid.y <= ground(mid.x, mid.z) ? below : above) = mid;
      }
      // A hit outside the field's square counts as a miss.
      if (below.x < 0 || below.z < 0 || below.x > t.extent || below.z > t.extent) return false;
      *x = below.x, *z = below.z;
      return true;
    }
    prev = p;
  }
  return false;
}

// The camera targets the mean of the start positions and faces opposite the first one's heading.
// Its distance is 15% of the extent, clamped to 20..150; an extent of 512 gives 76.8.
void editor_view_prepare() {
  editor_reset();
  const TrackTiming& timing = track().timing;
  const Terrain& t = track().terrain;
  camera = EditorCamera{};
  if (!timing.start_positions.empty()) {
    // Over the middle of the starting gate, looking the way the riders
    // face (a start position's heading points behind its rider).
    for (const StartPosition& p : timing.start_positions) camera.target_x += p.x, camera.target_z += p.z;
    camera.target_x /= static_cast<double>(timing.start_positions.size());
    camera.target_z /= static_cast<double>(timing.start_positions.size());
    camera.yaw = timing.start_positions[0].heading + M_PI;
  } else {
    camera.target_x = camera.target_z = t.extent * 0.5;
  }
  camera.distance = std::clamp(static_cast<double>(t.extent) * 0.15, 20.0, 150.0);
}

void editor_view_tick() {
  if (track().terrain.heights.empty()) return;
  move_camera();
  read_pointer();
  EditorState& ed = editor();
  // The tool acts only while the left button is down over the ground and a stroke is open. A press
  // that selected nothing opened no stroke, so dragging after it does nothing.
  if (!left_button || !pointer_on_ground || !ed.stroking) return;
  const float x = static_cast<float>(pointer_x), z = static_cast<float>(pointer_z);
  // Each dab is given 1/128 of a second, the same tick length the camera movement uses.
  if (is_height_tool(ed.tool) || ed.tool == TOOL_PAINT) brush_dab(ed.tool, x, z, 1.0f / 128);
  else if (ed.tool == TOOL_GATE && ed.selected_gate >= 0) move_gate(ed.selected_gate, x, z);
  else if (ed.tool == TOOL_START && ed.selected_start >= 0) move_start(ed.selected_start, x, z);
  else if (ed.tool == TOOL_SCENERY && ed.selected_scenery.index >= 0) move_scenery(ed.selected_scenery, x, z);
  else if (ed.tool == TOOL_DECALS && ed.selected_decal >= 0) move_decal(ed.selected_decal, x, z);
}

bool editor_view_key(int code, bool pressed) {
  EditorState& ed = editor();
  // Mouse buttons are always reported as used. Only the left button holds a stroke, and its
  // release ends the stroke.
  if (code == KEY_CODE_MOUSE_LEFT || code == KEY_CODE_MOUSE_RIGHT) {
    const bool right = code == KEY_CODE_MOUSE_RIGHT;
    if (!right) left_button = pressed;
    if (pressed) {
      read_pointer();
      if (pointer_on_ground) press_on_ground(right);
    } else if (!right) {
      end_stroke();
    }
    return true;
  }
  // Keyboard codes are KEY_CODE_KEYBOARD plus the scan code; any other code is left to the caller.
  if (code < KEY_CODE_KEYBOARD || code >= KEY_CODE_KEYBOARD + KEY_SCAN_COUNT) return false;
  const int scan = code - KEY_CODE_KEYBOARD;
  held[scan] = pressed;
  // Releases are consumed only for the movement and Ctrl keys, whose held state the camera reads;
  // every other release is passed on.
  if (!pressed) {
    switch (scan) {
      case KEY_UP: case KEY_DOWN: case KEY_LEFT: case KEY_RIGHT: case KEY_W: case KEY_A: case KEY_S: case KEY_D:
      case KEY_Q: case KEY_E: case KEY_PAGE_UP: case KEY_PAGE_DOWN: case KEY_CTRL: case KEY_RIGHT_CTRL:
        return true;
      default:
        return false;
    }
  }
  const double turn = M_PI / 12;
  // The scan codes for 1 to 0 run in order, so key 1 gives tool 0 (raise) and key 0 gives tool 9
  // (flow), following the enum. The open stroke is ended first, so its change is recorded under
  // the old tool, and a half-made ramp is dropped.
  if (scan >= KEY_1 && scan <= KEY_0) {
    end_stroke();
    ed.tool = scan - KEY_1;
    ed.ramp_started = false;
    return true;
  }
  switch (scan) {
    // Each press grows or shrinks the radius by a factor of 1.25, within 1..200. Strength changes
    // by a factor of 1.5, within 0.25..100.
    case KEY_LEFT_BRACKET: ed.brush.radius = std::max(1.0f, ed.brush.radius / 1.25f); return true;
    case KEY_RIGHT_BRACKET: ed.brush.radius = std::min(200.0f, ed.brush.radius * 1.25f); return true;
    case KEY_MINUS: ed.brush.strength = std::max(0.25f, ed.brush.strength / 1.5f); return true;
    case KEY_EQUALS: ed.brush.strength = std::min(100.0f, ed.brush.strength * 1.5f); return true;
    case KEY_P:
      // The paint kind cycles through the track's tile kinds and wraps back to 0.
      if (track().terrain.tile_count > 0) ed.paint_kind = (ed.paint_kind + 1) % track().terrain.tile_count;
      return true;
    case KEY_Z: editor_undo(); return true;
    case KEY_Y: editor_redo(); return true;
    case KEY_H: help_shown = !help_shown; return true;
    case KEY_F2: save_edited_track(); return true;
    case KEY_F5: export_track_pov(); return true;
    // S without Ctrl moves the camera; that press is still reported as used.
    case KEY_S:
      if (ctrl_held()) save_edited_track();
      return true;
    case KEY_R:
    case KEY_F: {
      // R turns by +π/12 (15 degrees) and F by -π/12.
      const double a = scan == KEY_R ? turn : -turn;
      if (ed.tool == TOOL_GATE && ed.selected_gate >= 0) turn_gate(ed.selected_gate, static_cast<float>(a));
      if (ed.tool == TOOL_START && ed.selected_start >= 0) turn_start(ed.selected_start, static_cast<float>(a));
      if (ed.tool == TOOL_SCENERY) turn_scenery(ed.selected_scenery, static_cast<float>(a));
      if (ed.tool == TOOL_DECALS && ed.selected_decal >= 0) turn_decal(ed.selected_decal, static_cast<float>(a));
      return true;
    }
    case KEY_DELETE:
      if (ed.tool == TOOL_GATE && ed.selected_gate >= 0) delete_gate(ed.selected_gate);
      if (ed.tool == TOOL_START && ed.selected_start >= 0) delete_start(ed.selected_start);
      if (ed.tool == TOOL_SCENERY) delete_scenery(ed.selected_scenery);
      if (ed.tool == TOOL_DECALS && ed.selected_decal >= 0) delete_decal(ed.selected_decal);
      return true;
    case KEY_O:
    case KEY_C:
    case KEY_K:
      end_stroke();
      ed.tool = scan == KEY_O ? TOOL_SCENERY : scan == KEY_C ? TOOL_COPY : TOOL_DECALS;
      ed.ramp_started = false;
      return true;
    // Presses of movement keys are consumed; their held state was already recorded above.
    case KEY_UP: case KEY_DOWN: case KEY_LEFT: case KEY_RIGHT: case KEY_W: case KEY_A: case KEY_D: case KEY_Q: case KEY_E:
    case KEY_PAGE_UP: case KEY_PAGE_DOWN: case KEY_CTRL: case KEY_RIGHT_CTRL:
      return true;
    default:
      return false;
  }
}

void editor_view_overlay() {
  if (track().terrain.heights.empty()) return;
  begin_overlay();
  // Outlines are drawn with 2-pixel lines, and the width is set back to 1 before the text.
  glLineWidth(2.0f);
  draw_markers();
  glLineWidth(1.0f);
  draw_help();
  end_overlay();
}
