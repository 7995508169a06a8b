/*
 * Keeps the editor's single state object, reached through editor(), along with the tool names and
 * message posting. editor_reset clears that state but carries over the brush and the chosen tool.
 */
#include "editor/editor.h"

#include <cstdarg>
#include <cstdio>

#include "core/messages.h"

namespace {

EditorState state;

}  // namespace

const char* editor_tool_name(int tool) {
  static const char* const names[EDITOR_TOOL_COUNT] = {"Raise", "Lower",  "Smooth", "Flatten", "Ramp", "Paint",
                                                       "Gates", "Start positions", "Smudge", "Flow", "Scenery",
                                                       "Copy", "Decals"};
  // Indexed by tool number; any number out of range yields an empty name.
  return tool >= 0 && tool < EDITOR_TOOL_COUNT ? names[tool] : "";
}

EditorState& editor() { return state; }

void editor_reset() {
  Brush brush = state.brush;
  int tool = state.tool;
  state = EditorState{};
  state.brush = brush;
  state.tool = tool;
}

void editor_message(const char* format, ...) {
  // vsnprintf cuts longer text to 255 characters, and it is passed on through "%s" so any '%' in
  // it is printed as is.
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  state.last_message = text;
  post_message("%s", text);
}
