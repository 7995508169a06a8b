/*
 * Draws the title picture, an optional step text at the top-left and the build label at the
 * bottom-right, then presents the frame through the hooks given to set_progress_output.
 */
#include "render/progress_screen.h"

#include "platform/base/log.h"
#include "render/text.h"
#include "render/title_screen.h"

namespace {

ProgressOutput output;

constexpr double TEXT_SCALE = 0.08, LABEL_SCALE = 1.0 / 16, EDGE = 0.03;
const float WHITE[4] = {1, 1, 1, 1};
const float LABEL_GREY[4] = {0.75f, 0.75f, 0.75f, 1};

}  // namespace

void set_progress_output(const ProgressOutput& o) { output = o; }

void draw_progress_screen(const char* text) {
  clear_to_black();
  const Overlay& o = begin_overlay();
  const double w = o.half_width, h = o.half_height;
  draw_title_picture(o);
  if (text && text[0]) {
    TextPlace place;
    place.x = -w + EDGE * h;
    place.y = h - EDGE * h;
    place.height = TEXT_SCALE * h;
    place.max_width = 2 * w - 2 * EDGE * h;
    draw_text_line(place, WHITE, text);
  }
  TextPlace label;
  label.x = w - EDGE * h;
  // The label's top sits one label height above the bottom margin.
  label.y = -h + EDGE * h + LABEL_SCALE * h;
  label.height = LABEL_SCALE * h;
  label.max_width = 2 * w - 2 * EDGE * h;
  label.align = ALIGN_RIGHT;
  draw_text_line(label, LABEL_GREY, BUILD_LABEL);
  end_overlay();
}

void show_progress(const char* text) {
  // The text is logged before the output is tried, so a headless run with the default begin still
  // records each step.
  if (text && text[0]) voxa_log("%s\n", text);
  int width = 0, height = 0;
  if (!output.begin(&width, &height)) return;
  set_overlay_viewport(width, height);
  draw_progress_screen(text);
  output.present();
}
