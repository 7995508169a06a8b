/*
 * Keeps one installed table per layer in file-scope statics, each starting as a default-made
 * table. The setters copy a table in, and the getters return references to those statics, so a
 * reference a caller holds sees later installs. The menu table's default key handler is defined
 * here because it reaches into GameLoop, whose full type the header lacks.
 */
#include "app/game_hooks.h"

#include <SDL_opengl.h>

#include "app/main_loop.h"
#include "ui/chat_line.h"

namespace {

DrawHooks draw;
SoundHooks sound;
NetworkHooks network;
MenuHooks menu;
EditorHooks editor;

}  // namespace

void clear_frame() { glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); }

MenuHooks::MenuHooks()
    : key([](GameLoop& loop, int code) { chat_page_key(loop.menu, code, loop.pacing.game_clock); }) {}

void set_draw_hooks(const DrawHooks& hooks) { draw = hooks; }
void set_sound_hooks(const SoundHooks& hooks) { sound = hooks; }
void set_network_hooks(const NetworkHooks& hooks) { network = hooks; }
void set_menu_hooks(const MenuHooks& hooks) { menu = hooks; }
void set_editor_hooks(const EditorHooks& hooks) { editor = hooks; }
const DrawHooks& draw_hooks() { return draw; }
const SoundHooks& sound_hooks() { return sound; }
const NetworkHooks& network_hooks() { return network; }
const MenuHooks& menu_hooks() { return menu; }
const EditorHooks& editor_hooks() { return editor; }
