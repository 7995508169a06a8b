/*
 * Turns SDL's mouse, joysticks and pointer position into the game's input devices.
 * open_sdl_devices fills the device list once, and after that handle_sdl_device_event feeds each
 * SDL event into it. Joystick hot-plugging opens a new record or takes up an old one, button and
 * hat events set buttons, and mouse motion and wheel events add relative motion. Each joystick
 * record holds its SDL_Joystick in `system` and its SDL instance id in `system_id`, which is how
 * events find it; the cursor record holds the SDL_Window instead. A joystick's hats follow its own
 * buttons in the button numbering, four buttons per hat.
 */
#include "platform/sdl_devices.h"

#include <SDL_gamecontroller.h>
#include <SDL_joystick.h>
#include <SDL_mouse.h>

#include "platform/base/clock.h"
#include "platform/base/log.h"
#include "platform/names.h"

namespace {

constexpr int MOUSE_AXES = 3;     // x, y, wheel
constexpr int MOUSE_BUTTONS = 5;  // left, right, middle, x1, x2
constexpr int WHEEL_STEP = 120;   // axis units per wheel notch
constexpr int HAT_BUTTONS = 4;    // each hat gives up, right, down and left buttons

// Null once the joystick has been closed, which makes update_joystick skip the device.
SDL_Joystick* joystick_of(const Device* device) {
  return static_cast<SDL_Joystick*>(device->system);
}

// Joysticks: SDL keeps the current state; button changes normally arrive as
// events, and the snapshot here catches any that did not.
void update_joystick(Device* device) {
  SDL_Joystick* joystick = joystick_of(device);
  if (!joystick) return;
  for (int axis = 0; axis < device->axis_count; ++axis)
    set_device_axis(device, axis, SDL_JoystickGetAxis(joystick, axis));
  long seconds = 0, microseconds = 0;
  platform_clock(&seconds, &microseconds);
  int buttons = SDL_JoystickNumButtons(joystick);
  for (int button = 0; button < buttons; ++button)
    set_device_button(device, button, SDL_JoystickGetButton(joystick, button) != 0, seconds,
                      microseconds);
  // Hat h, bit b is button buttons + 4h + b: with 10 buttons, hat 1 held right and down (SDL value
  // 6, bits 1 and 2) sets buttons 15 and 16 and clears 14 and 17.
  int hats = SDL_JoystickNumHats(joystick);
  for (int hat = 0; hat < hats; ++hat) {
    Uint8 value = SDL_JoystickGetHat(joystick, hat);
    for (int bit = 0; bit < HAT_BUTTONS; ++bit)
      set_device_button(device, buttons + hat * HAT_BUTTONS + bit, (value >> bit) & 1, seconds,
                        microseconds);
  }
}

void destroy_joystick(Device* device) {
  if (SDL_Joystick* joystick = joystick_of(device)) SDL_JoystickClose(joystick);
  // Cleared so that later updates of the unplugged record do nothing.
  device->system = nullptr;
}

constexpr DeviceOps JOYSTICK_OPS = {update_joystick, nullptr, nullptr, destroy_joystick};

// The mouse: relative axes summed from motion events, so nothing to read.
constexpr DeviceOps MOUSE_OPS = {nullptr, nullptr, nullptr, nullptr};

// The pointer's position in the window's client area, asked at each read:
// while the pointer is over the window, the position its motion events
// gave (the window's own coordinates, right whatever the window manager
// did with the window); outside it, the desktop position less the
// window's.
void update_cursor(Device* device) {
  // Here `system` holds the game window; when it is null the axes keep their last values.
  auto* window = static_cast<SDL_Window*>(device->system);
  if (!window) return;
  int x = 0, y = 0;
  if (SDL_GetMouseFocus() == window) {
    SDL_GetMouseState(&x, &y);
  } else {
    int left = 0, top = 0;
    SDL_GetGlobalMouseState(&x, &y);
    SDL_GetWindowPosition(window, &left, &top);
    x -= left, y -= top;
  }
  set_device_axis(device, 0, x);
  set_device_axis(device, 1, y);
}

constexpr DeviceOps CURSOR_OPS = {update_cursor, nullptr, nullptr, nullptr};

void add_joystick(DeviceList* list, int index) {
  // The first roll call and added events both come here, so an instance already listed is skipped
  // rather than opened twice; a negative id means SDL has no joystick at that index.
  SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(index);
  if (instance < 0 || find_device_by_system_id(list, instance)) return;
  const char* sdl_name = SDL_JoystickNameForIndex(index);
  const char* instance_name = sdl_name && *sdl_name ? sdl_name : "Joystick";
  SDL_Joystick* joystick = SDL_JoystickOpen(index);
  if (!joystick) {
    voxa_log("Can't create \"%s\"\n", instance_name);
    return;
  }
  int axes = SDL_JoystickNumAxes(joystick);
  // Hats count as four buttons each, so the caps match the numbering that update_joystick uses.
  int buttons = SDL_JoystickNumButtons(joystick) + HAT_BUTTONS * SDL_JoystickNumHats(joystick);
  if (axes < 0 || buttons < 0) {
    voxa_log("Can't get device caps\n");
    SDL_JoystickClose(joystick);
    return;
  }

  // A device plugged back in takes up its old record, name and bindings.
  if (Device* device =
          find_unplugged_device(list, device_base_name(instance_name), axes, buttons)) {
    // The unplugged record had to match the base name and both counts; it takes the new SDL handle
    // and id, and its state is read at once.
    device->system = joystick;
    device->system_id = instance;
    device->connected = true;
    voxa_log("Reconnected %s\n", device->name.c_str());
    update_joystick(device);
    return;
  }

  // The product text is the game-controller name when SDL has a mapping for the joystick,
  // otherwise its GUID string, cut to 63 characters.
  char product[64];
  if (SDL_IsGameController(index)) {
    const char* controller = SDL_GameControllerNameForIndex(index);
    SDL_strlcpy(product, controller ? controller : "game controller", sizeof product);
  } else {
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index), product, sizeof product);
  }
  DeviceDescription description{instance_name, product,       axes,     buttons,  false,
                                true,          &JOYSTICK_OPS, joystick, instance, false};
  // The first update fills the new record's axes and buttons from the joystick's current state.
  Device* device = add_device(list, description);
  update_joystick(device);
}

// SDL gives an instance id here, not a device index, and an unknown id is ignored; the joystick is
// closed before the record is marked disconnected with the event's time.
void remove_joystick(DeviceList* list, SDL_JoystickID instance, long seconds, long microseconds) {
  Device* device = find_device_by_system_id(list, instance);
  if (!device) return;
  voxa_log("Disconnected %s\n", device->name.c_str());
  destroy_joystick(device);
  disconnect_device(device, seconds, microseconds);
}

// Looked up by name at each mouse event; with no such record, mouse events are dropped.
Device* mouse_device(DeviceList* list) { return find_device(list, "Mouse"); }

// Maps SDL's button numbers onto the mouse record's five buttons; any other button gives -1 and
// its events are ignored.
int mouse_button_index(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT:
      return 0;
    case SDL_BUTTON_RIGHT:
      return 1;
    case SDL_BUTTON_MIDDLE:
      return 2;
    case SDL_BUTTON_X1:
      return 3;
    case SDL_BUTTON_X2:
      return 4;
    default:
      return -1;
  }
}

}  // namespace

// The mouse is added first, then every joystick SDL already knows, then the standard aliases, and
// the cursor last; the cursor reads the pointer over `window`.
void open_sdl_devices(DeviceList* list, SDL_Window* window) {
  voxa_log("DirectInput roll call...\n");
  add_device(list, {"Mouse", "Mouse", MOUSE_AXES, MOUSE_BUTTONS, true, false, &MOUSE_OPS, nullptr,
                    -1, false});
  int count = SDL_NumJoysticks();
  for (int index = 0; index < count; ++index) add_joystick(list, index);
  voxa_log("End of DirectInput roll call\n");
  define_standard_aliases();
  add_device(list, {"cursor", "cursor", 2, 0, false, false, &CURSOR_OPS, window, -1, true});
}

void handle_sdl_device_event(DeviceList* list, const SDL_Event& event, long seconds,
                             long microseconds) {
  switch (event.type) {
    case SDL_JOYDEVICEADDED:
      // For this event `which` is a device index, and add_joystick turns it into an instance id.
      add_joystick(list, event.jdevice.which);
      break;
    case SDL_JOYDEVICEREMOVED:
      remove_joystick(list, event.jdevice.which, seconds, microseconds);
      break;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
      if (Device* device = find_device_by_system_id(list, event.jbutton.which))
        set_device_button(device, event.jbutton.button, event.jbutton.state == SDL_PRESSED, seconds,
                          microseconds);
      break;
    case SDL_JOYHATMOTION:
      if (Device* device = find_device_by_system_id(list, event.jhat.which)) {
        // Hat buttons start after the joystick's own buttons, as in update_joystick.
        int first = SDL_JoystickNumButtons(joystick_of(device)) + event.jhat.hat * HAT_BUTTONS;
        for (int bit = 0; bit < HAT_BUTTONS; ++bit)
          set_device_button(device, first + bit, (event.jhat.value >> bit) & 1, seconds,
                            microseconds);
      }
      break;
    case SDL_MOUSEMOTION:
      if (Device* mouse = mouse_device(list)) {
        add_device_motion(mouse, 0, event.motion.xrel);
        add_device_motion(mouse, 1, event.motion.yrel);
      }
      break;
    case SDL_MOUSEWHEEL:
      if (Device* mouse = mouse_device(list)) {
        // SDL reports flipped wheels with a reversed sign; undoing it keeps one meaning per
        // direction, and each notch adds 120, so two notches up give 240 on axis 2.
        int notches =
            event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
        add_device_motion(mouse, 2, notches * WHEEL_STEP);
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (Device* mouse = mouse_device(list)) {
        int button = mouse_button_index(event.button.button);
        if (button >= 0)
          set_device_button(mouse, button, event.button.state == SDL_PRESSED, seconds,
                            microseconds);
      }
      break;
    default:
      break;
  }
}
