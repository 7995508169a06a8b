// The menus driven through the real key handler and pointer in the real
// main loop and window: cursor rules, items, pages and their actions.
#include <gtest/gtest.h>

#include <SDL_opengl.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/game_hooks.h"
#include "app/main_loop.h"
#include "app/menu_layer.h"
#include "core/messages.h"
#include "core/run_settings.h"
#include "core/settings.h"
#include "data/data_dirs.h"
#include "display_kit.h"
#include "loop_kit.h"
#include "physics/bike.h"
#include "platform/window.h"
#include "race/demo_list.h"
#include "race/points_series.h"
#include "race/race_session.h"
#include "render/text.h"
#include "testkit.h"
#include "track/track_list.h"
#include "ui/menu.h"
#include "ui/menu_layout.h"

namespace {

class MenuTest : public loop_kit::LoopTest {
 protected:
  void SetUp() override {
    LoopTest::SetUp();
    if (HasFatalFailure()) return;  // no window: nothing to set up on it
    reset_menu_ui();
    install_menu_layer(&loop);
    // The pages are drawn with the game's own font, in a 640 x 480 window.
    testkit::write_file(folders->data + "font.png", testkit::read_file(testkit::game_dir() + "/font.png"));
    load_fonts();
    switch_mode(window, 640, 480, 0);
    message_pump(window);
    // The display's pointer rests in a corner, over no row.
    SDL_WarpMouseInWindow(window->sdl_window, 1, 1);
  }
  void TearDown() override {
    reset_menu_ui();
    set_network_hooks({});
    LoopTest::TearDown();
  }

  // A race with the player (or whoever `codes` say) and the menu open on a page.
  void open(int page, std::vector<int32_t> codes = {SLOT_HUMAN}) {
    if (!started) start(std::move(codes));
    started = true;
    loop.menu.open = true;
    enter_menu_page(loop.menu, page);
    pass();
  }
  void press(MenuKey key) {
    const int code = loop.menu.keys.code[key];
    ASSERT_NE(code, NO_KEY_CODE);
    handle_input_event(loop, code, true);
    handle_input_event(loop, code, false);
  }
  void press(MenuKey key, int times) {
    for (int i = 0; i < times; ++i) press(key);
  }
  void type(const std::string& typed) {
    for (unsigned char c : typed) handle_input_event(loop, c, true);
  }
  // The pointer put at a point and its button pressed there in the same
  // frame.
  void click(int x, int y) {
    move_pointer(x, y);
    press(MENU_CURSOR_LEFT);
  }
  // Moves the cursor to a row with the keys.
  void go_to_row(int row) {
    press(MENU_UP, 60);
    press(MENU_DOWN, row);
    ASSERT_EQ(loop.menu.cursor_row, row);
  }
  int row_count() { return static_cast<int>(menu_rows(loop.menu.page).size()); }
  MenuRow row(int index) { return menu_rows(loop.menu.page)[static_cast<size_t>(index)]; }
  MenuRowRect rect(int index) {
    pass();  // drawn with the cursor where it is now
    return menu_ui().rects.at(static_cast<size_t>(index));
  }

  bool started = false;
};

TEST_F(MenuTest, TheMenuOpensInAWindowOf640By480) {
  open(MENU_PAGE_MAIN);
  EXPECT_EQ(loop.screen_width, 640);
  EXPECT_EQ(loop.screen_height, 480);
}

// Up on the first row and down on the last keep the cursor on the page;
// list pages pass over their empty rows.
TEST_F(MenuTest, TheCursorStaysOnEveryPage) {
  struct Case {
    int page;
    int last_row;
  } cases[] = {{MENU_PAGE_MAIN, 8},       {MENU_PAGE_NEW_RACE, 46},   {MENU_PAGE_TIME_TRIAL, 3},
               {MENU_PAGE_BIKE_SETUP, 23}, {MENU_PAGE_SUSPENSION, 16}, {MENU_PAGE_STABILITY, 12},
               {MENU_PAGE_CONTROLS, 20},   {MENU_PAGE_GRAPHICS, 18},   {MENU_PAGE_MULTIPLAYER, 3},
               {MENU_PAGE_PLAYBACK, 3},    {MENU_PAGE_SERIES_LIST, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    open(c.page);
    press(MENU_UP);
    EXPECT_EQ(loop.menu.cursor_row, 0);
    press(MENU_DOWN, 80);
    EXPECT_EQ(loop.menu.cursor_row, c.last_row);
    press(MENU_DOWN);
    EXPECT_EQ(loop.menu.cursor_row, c.last_row);
    loop.menu.open = false;
  }
}

TEST_F(MenuTest, EveryMainPageRowOpensItsPageAndBackRowsReturnOnRowZero) {
  const int targets[] = {MENU_PAGE_NEW_RACE,   MENU_PAGE_PLAYBACK,   MENU_PAGE_SERIES_LIST,
                         MENU_PAGE_TIME_TRIAL, MENU_PAGE_MULTIPLAYER, MENU_PAGE_BIKE_SETUP,
                         MENU_PAGE_GRAPHICS,   MENU_PAGE_CONTROLS};
  open(MENU_PAGE_MAIN);
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    go_to_row(i);
    press(MENU_ENTER);
    EXPECT_EQ(loop.menu.page, targets[i]);
    press(MENU_DOWN);
    press(MENU_UP);
    press(MENU_ENTER);  // the back row
    EXPECT_EQ(loop.menu.page, MENU_PAGE_MAIN);
    EXPECT_EQ(loop.menu.cursor_row, 0);
  }
  // The two setup pages go back to Bike Setup.
  for (int page : {MENU_PAGE_SUSPENSION, MENU_PAGE_STABILITY}) {
    enter_menu_page(loop.menu, page);
    press(MENU_DOWN, 3);
    type(" ");  // the space bar activates too
    EXPECT_EQ(loop.menu.page, page);
    press(MENU_UP, 3);
    type(" ");
    EXPECT_EQ(loop.menu.page, MENU_PAGE_BIKE_SETUP);
  }
}

TEST_F(MenuTest, QuitLocksTheKeysThenAnyKeyButEscapeEndsTheGame) {
  open(MENU_PAGE_MAIN);
  go_to_row(8);
  press(MENU_ENTER);
  EXPECT_EQ(loop.menu.page, MENU_PAGE_QUIT);
  EXPECT_TRUE(loop.menu.key_lock);
  type("q");  // the rest of the burst that chose "Quit"
  EXPECT_FALSE(loop.menu.quit);
  pass();  // the lock clears once a frame
  press(MENU_ESC);
  EXPECT_FALSE(loop.menu.open);
  EXPECT_FALSE(loop.menu.quit);

  loop.menu.open = true;
  enter_menu_page(loop.menu, MENU_PAGE_QUIT);
  menu_key(loop.menu, MENU_KEY_POINTER);  // the pointer moving is no key
  EXPECT_FALSE(loop.menu.quit);
  type("q");
  EXPECT_TRUE(loop.menu.quit);
}

TEST_F(MenuTest, ChoicesStepBothWaysWithWrapAround) {
  open(MENU_PAGE_NEW_RACE);
  go_to_row(3);  // "Record Demo": "No", "Yes"
  ASSERT_EQ(row(3).label, "Record Demo");
  press(MENU_LEFT);
  EXPECT_STREQ(settings.record.choice(), "Yes");
  press(MENU_RIGHT);
  EXPECT_STREQ(settings.record.choice(), "No");
  press(MENU_ENTER);
  EXPECT_STREQ(settings.record.choice(), "Yes");

  go_to_row(4);  // "Robot Skill"
  press(MENU_LEFT);
  EXPECT_STREQ(settings.skill.choice(), "Expert");
  go_to_row(7);  // "Gate 1": "Empty" ... "Robot (4 stroke)"
  press(MENU_LEFT);
  EXPECT_STREQ(settings.slot[0].choice(), "Robot (4 stroke)");
  press(MENU_RIGHT, 2);
  EXPECT_STREQ(settings.slot[0].choice(), "Human");
}

TEST_F(MenuTest, NumbersStepAndStayInTheirRange) {
  open(MENU_PAGE_NEW_RACE);
  go_to_row(6);  // "Laps", 0 .. 50
  settings.laps.value = 49;
  press(MENU_RIGHT, 3);
  EXPECT_EQ(settings.laps.value, 50);
  settings.laps.value = 1;
  press(MENU_LEFT, 3);
  EXPECT_EQ(settings.laps.value, 0);

  enter_menu_page(loop.menu, MENU_PAGE_STABILITY);
  go_to_row(7);  // "Max Steering Force", step 5
  press(MENU_RIGHT);
  EXPECT_EQ(settings.max_steering_force.value, 405);
  go_to_row(11);  // "Landing Damping Falloff", step 0.0625
  press(MENU_LEFT);
  EXPECT_DOUBLE_EQ(settings.land_damping_falloff.value, 0.1875);
  EXPECT_EQ(row(11).value, "0.1875");
}

// A pointer press on a number row sets the value where it lands on the
// slider, and still does within 15 pixels beyond either end.
TEST_F(MenuTest, SliderPressesSetTheValueUnderThePointer) {
  open(MENU_PAGE_BIKE_SETUP);
  go_to_row(12);  // "Braking Torque (Front)", 0 .. 500 by 10
  const MenuRowRect r = rect(12);
  ASSERT_GT(r.slider1 - r.slider0, 100);
  const int y = (r.y0 + r.y1) / 2;
  struct Case {
    int x;
    double value;
  } cases[] = {{r.slider0 - 10, 0},
               {r.slider1 + 10, 500},
               {(r.slider0 + r.slider1) / 2, 250},
               {r.slider0 + (r.slider1 - r.slider0) / 5, 100},
               {r.slider0 - 20, 100},    // too far left: unchanged
               {r.slider1 + 16, 100}};   // too far right: unchanged
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x - r.slider0);
    click(c.x, y);
    EXPECT_NEAR(settings.brake_torque.value, c.value, 10.0);
  }
  // Dragging: the held pointer moving keeps setting it.
  loop.menu.pointer_x = r.slider1 - 1;
  menu_key(loop.menu, MENU_KEY_POINTER);
  EXPECT_NEAR(settings.brake_torque.value, 500, 10.0);
}

TEST_F(MenuTest, ThePointerPicksRowsAndClicksActivateThem) {
  open(MENU_PAGE_MAIN);
  const MenuRowRect time_trial = rect(3);
  ASSERT_LT(time_trial.y0, time_trial.y1);
  EXPECT_EQ(menu_row_at(loop.menu, (time_trial.x0 + time_trial.x1) / 2, (time_trial.y0 + time_trial.y1) / 2), 3);
  EXPECT_EQ(menu_row_at(loop.menu, time_trial.x0, time_trial.y0), -1);  // edges are outside
  EXPECT_EQ(menu_row_at(loop.menu, 1, 1), -1);
  click((time_trial.x0 + time_trial.x1) / 2, (time_trial.y0 + time_trial.y1) / 2);
  EXPECT_EQ(loop.menu.page, MENU_PAGE_TIME_TRIAL);
  click(1, 1);  // nowhere near a row
  EXPECT_EQ(loop.menu.page, MENU_PAGE_TIME_TRIAL);
}

// The real pointer: the window's mouse moved over a row makes it the
// cursor row, and its button activates it.
TEST_F(MenuTest, TheWindowsPointerMovesTheCursorAndItsButtonActivates) {
  open(MENU_PAGE_MAIN);
  const MenuRowRect bike_setup = rect(5);
  SDL_WarpMouseInWindow(window->sdl_window, (bike_setup.x0 + bike_setup.x1) / 2, (bike_setup.y0 + bike_setup.y1) / 2);
  pass();
  pass();
  ASSERT_EQ(loop.menu.cursor_row, 5) << "pointer at " << loop.menu.pointer_x << "," << loop.menu.pointer_y;
  SDL_Event event{};
  event.type = SDL_MOUSEBUTTONDOWN;
  event.button.button = SDL_BUTTON_LEFT;
  event.button.state = SDL_PRESSED;
  ASSERT_EQ(SDL_PushEvent(&event), 1);
  event.type = SDL_MOUSEBUTTONUP;
  event.button.state = SDL_RELEASED;
  ASSERT_EQ(SDL_PushEvent(&event), 1);
  pass();
  EXPECT_EQ(loop.menu.page, MENU_PAGE_BIKE_SETUP);

  // Held down on a slider and dragged along it.
  const MenuRowRect brake = rect(12);  // "Braking Torque (Front)"
  const int y = (brake.y0 + brake.y1) / 2;
  move_pointer(brake.slider0, y);
  pass();
  event.type = SDL_MOUSEBUTTONDOWN;
  event.button.state = SDL_PRESSED;
  ASSERT_EQ(SDL_PushEvent(&event), 1);
  pass();
  EXPECT_EQ(settings.brake_torque.value, 0);
  move_pointer(brake.slider1, y);
  pass();
  EXPECT_EQ(settings.brake_torque.value, 500);
}

TEST_F(MenuTest, TextFieldsInsertOrOverwriteWithinTheirLength) {
  open(MENU_PAGE_BIKE_SETUP);
  go_to_row(5);  // "Number", 3 characters, overwrite: the caret starts on the first
  type("12");
  EXPECT_EQ(settings.number.text, "129");
  type("3");
  EXPECT_EQ(settings.number.text, "123");
  type("4");  // a fourth character changes nothing
  EXPECT_EQ(settings.number.text, "123");
  handle_input_event(loop, MENU_CHAR_BACKSPACE, true);
  EXPECT_EQ(settings.number.text, "12");
  type("7 ");  // the space bar types a blank here
  EXPECT_EQ(settings.number.text, "127");

  go_to_row(4);  // "Name", insert: the caret starts at the end
  type("s");
  EXPECT_EQ(settings.name.text, "Dusty Rookies");
  press(MENU_LEFT, 7);
  type("X");
  EXPECT_EQ(settings.name.text, "Dusty XRookies");
  handle_input_event(loop, MENU_CHAR_DELETE, true);
  EXPECT_EQ(settings.name.text, "Dusty Xookies");
  press(MENU_RIGHT, 40);
  handle_input_event(loop, MENU_CHAR_DELETE, true);  // nothing after the caret
  EXPECT_EQ(settings.name.text, "Dusty Xookies");
  settings.name.text = std::string(63, 'a');
  go_to_row(3);
  go_to_row(4);
  type("b");  // full
  EXPECT_EQ(settings.name.text, std::string(63, 'a'));
}

TEST_F(MenuTest, TheChooserSetsTheChoiceOrLeavesItOnCancel) {
  settings.rider_texture.options = {"default"};
  for (int i = 1; i < 45; ++i) settings.rider_texture.options.push_back("gear" + std::to_string(i));
  open(MENU_PAGE_BIKE_SETUP);
  go_to_row(6);  // "Riding Gear"
  press(MENU_RIGHT);
  EXPECT_EQ(settings.rider_texture.current, 1);
  press(MENU_ENTER);
  ASSERT_EQ(loop.menu.page, MENU_PAGE_CHOOSER);
  EXPECT_EQ(menu_page_title(MENU_PAGE_CHOOSER), "Choose Riding Gear");
  EXPECT_EQ(loop.menu.cursor_row, 0);
  press(MENU_ENTER);  // "Cancel"
  EXPECT_EQ(loop.menu.page, MENU_PAGE_BIKE_SETUP);
  EXPECT_EQ(settings.rider_texture.current, 1);

  go_to_row(6);
  press(MENU_ENTER);
  go_to_row(2);  // "Next Page", three times: stops on the last list page
  press(MENU_ENTER, 3);
  EXPECT_EQ(row(3).label, "gear40");
  EXPECT_EQ(row(8).kind, ROW_EMPTY);
  press(MENU_DOWN, 30);  // the last entry, past the empty rows
  EXPECT_EQ(loop.menu.cursor_row, 7);
  go_to_row(1);  // "Prev Page" twice: the first
  press(MENU_ENTER, 4);
  EXPECT_EQ(row(3).label, "default");
  go_to_row(5);
  press(MENU_ENTER);
  EXPECT_EQ(loop.menu.page, MENU_PAGE_BIKE_SETUP);
  EXPECT_EQ(loop.menu.cursor_row, 0);
  EXPECT_EQ(settings.rider_texture.current, 2);
  EXPECT_TRUE(menu_ui().bike_setup_changed);
}

TEST_F(MenuTest, TheTrackChooserAndTrackStepping) {
  open(MENU_PAGE_TIME_TRIAL);
  ASSERT_EQ(track_list.titles.size(), 1u);  // the flats alone
  go_to_row(2);
  press(MENU_RIGHT);
  EXPECT_EQ(track_list.selected, 0);
  press(MENU_ENTER);
  EXPECT_EQ(loop.menu.page, MENU_PAGE_CHOOSER);
  EXPECT_EQ(menu_page_title(MENU_PAGE_CHOOSER), "Choose Track");
  EXPECT_EQ(row(3).label, track_list.titles[0]);
}

// Bike Setup changes reach the local rider's bike at once; with nobody of
// ours in the viewed slot they are only stored.
TEST_F(MenuTest, BikeSetupChangesReachOnlyTheLocalBike) {
  for (int32_t code : {SLOT_HUMAN, SLOT_ROBOT}) {
    SCOPED_TRACE(code);
    started = false;
    open(MENU_PAGE_BIKE_SETUP, {code});
    Bike* b = race.slot_bike[loop.view.viewed_slot];
    ASSERT_NE(b, nullptr);
    const double before = b->setup.front_braking_torque;
    go_to_row(12);  // "Braking Torque (Front)"
    press(MENU_LEFT, 5);
    EXPECT_EQ(settings.brake_torque.value, 200);
    if (code == SLOT_HUMAN)
      EXPECT_DOUBLE_EQ(b->setup.front_braking_torque, 200);
    else
      EXPECT_DOUBLE_EQ(b->setup.front_braking_torque, before);
    settings.brake_torque.value = 250;
  }
}

TEST_F(MenuTest, StabilityRewritesTheAdvancedValuesAndStarOpensThem) {
  open(MENU_PAGE_BIKE_SETUP);
  go_to_row(10);  // "Stability"
  settings.stability.value = 51;
  press(MENU_LEFT);  // 50: roll damping between the 40 and 60 presets
  EXPECT_DOUBLE_EQ(settings.roll_damping.value, 65);
  EXPECT_DOUBLE_EQ(settings.slow_damping_factor.value, 1.75);
  type("*");
  EXPECT_EQ(loop.menu.page, MENU_PAGE_STABILITY);
}

TEST_F(MenuTest, ChangingTheBikeResetsItsGraphics) {
  open(MENU_PAGE_BIKE_SETUP);
  settings.bike_texture.options = {"default", "red"};
  settings.bike_texture.current = 1;
  go_to_row(3);
  press(MENU_RIGHT);
  EXPECT_STREQ(settings.bike.choice(), "kx250f(2009)");
  EXPECT_EQ(settings.bike_texture.current, 0);
  EXPECT_TRUE(menu_ui().bike_setup_changed);
}

TEST_F(MenuTest, StartRunsTheNewRaceLineupAndTurnsIt) {
  run_settings.rotate_lineup = 3;
  for (SettingItem& gate : settings.slot) gate.current = SLOT_EMPTY;
  settings.slot[2].current = SLOT_HUMAN;
  settings.slot[4].current = SLOT_ROBOT;
  settings.laps.value = 2;
  open(MENU_PAGE_NEW_RACE, {SLOT_ROBOT});
  go_to_row(1);
  press(MENU_ENTER);
  EXPECT_FALSE(loop.menu.open);
  EXPECT_EQ(race.lineup[2], SLOT_HUMAN);
  EXPECT_NE(race.slot_bike[4], nullptr);
  EXPECT_EQ(race.slot_bike[0], nullptr);
  EXPECT_EQ(race.finish_lap, 2);
  EXPECT_EQ(loop.view.viewed_slot, 2);
  EXPECT_EQ(settings.slot[5].current, SLOT_HUMAN);  // turned by 3 for the next race
  EXPECT_EQ(settings.slot[7].current, SLOT_ROBOT);
}

TEST_F(MenuTest, TimeTrialStartsAloneAndLeavesTheServer) {
  static int disconnects;
  disconnects = 0;
  NetworkHooks network;
  network.connected = [] { return disconnects == 0; };
  network.disconnect = [] { ++disconnects; };
  set_network_hooks(network);
  open(MENU_PAGE_TIME_TRIAL);
  go_to_row(1);
  press(MENU_ENTER);
  EXPECT_FALSE(loop.menu.open);
  EXPECT_TRUE(race.time_trial);
  EXPECT_EQ(disconnects, 1);
}

TEST_F(MenuTest, PotWatchingBindsTheNextKeyAndEscapeCancels) {
  open(MENU_PAGE_CONTROLS);
  go_to_row(1);
  ASSERT_EQ(row(1).label, "Throttle");
  press(MENU_ENTER);
  EXPECT_TRUE(watching_pots(loop.pots));
  EXPECT_EQ(row(1).value, "Press a key or move an axis");
  key(SDL_SCANCODE_Q, true);
  key(SDL_SCANCODE_Q, false);
  pass();
  EXPECT_FALSE(watching_pots(loop.pots));
  EXPECT_STRCASEEQ(settings.bindings[BIND_THROTTLE].key_name.c_str(), "q");
  EXPECT_EQ(row(1).value, settings.bindings[BIND_THROTTLE].key_name);
  EXPECT_NE(settings.bindings[BIND_THROTTLE].key_code, NO_KEY_CODE);
  EXPECT_TRUE(loop.menu.open);

  go_to_row(3);  // "Rear Brake"
  press(MENU_ENTER);
  press(MENU_ESC);
  EXPECT_FALSE(watching_pots(loop.pots));
  EXPECT_TRUE(loop.menu.open);  // the escape only cancelled
  EXPECT_EQ(settings.bindings[BIND_REAR_BRAKE].key_name, "v");
}

// A gamepad on the machine: Customize Controls binds the axis pushed
// past half way, and the pushed axis then works the control.
class MenuWithPadTest : public MenuTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    pad = display_kit::plug_in_virtual_pad("Menu Pad", 3, 4);
    ASSERT_NE(pad, nullptr);
    MenuTest::SetUp();  // the window finds the pad
  }
  void TearDown() override {
    MenuTest::TearDown();
    display_kit::unplug_virtual_pads(pad);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  }
  void move_axis(int axis, double position) {
    SDL_JoystickSetVirtualAxis(pad, axis, static_cast<Sint16>(position * 32767));
  }
  SDL_Joystick* pad = nullptr;
};

TEST_F(MenuWithPadTest, PotWatchingBindsAnAxisThatThenWorksTheControl) {
  open(MENU_PAGE_CONTROLS);
  go_to_row(2);  // "Front Brake"
  press(MENU_ENTER);
  ASSERT_TRUE(watching_pots(loop.pots));
  move_axis(1, -0.3);  // not yet half way
  pass();
  EXPECT_TRUE(watching_pots(loop.pots));
  move_axis(1, -0.7);
  pass();
  EXPECT_FALSE(watching_pots(loop.pots));
  const ControlBinding& brake = settings.bindings[BIND_FRONT_BRAKE];
  EXPECT_TRUE(brake.key_name.empty());
  EXPECT_FALSE(brake.axis_name.empty());
  EXPECT_FLOAT_EQ(brake.low, -0.0625f);
  EXPECT_FLOAT_EQ(brake.high, -0.9375f);
  EXPECT_EQ(row(2).value, brake.axis_name);

  press(MENU_ESC);  // back to the ride
  ASSERT_FALSE(loop.menu.open);
  move_axis(1, -1.0);
  pass();
  EXPECT_GT(loop.controls.control_channels[CHANNEL_FRONT_BRAKE], 0.9f);
  move_axis(1, 0);
  pass();
  EXPECT_EQ(loop.controls.control_channels[CHANNEL_FRONT_BRAKE], 0.0f);
}

struct FakeServer {
  static bool connected;
  static std::string target;
  static int restarts, disconnects;
  static void install() {
    connected = false;
    target.clear();
    restarts = disconnects = 0;
    NetworkHooks network;
    network.connected = [] { return connected; };
    network.connect = [](const char* name) { target = name; };
    network.disconnect = [] {
      ++disconnects;
      connected = false;
    };
    network.request_restart = [] { ++restarts; };
    set_network_hooks(network);
  }
};
bool FakeServer::connected = false;
std::string FakeServer::target;
int FakeServer::restarts = 0, FakeServer::disconnects = 0;

TEST_F(MenuTest, MultiplayerConnectsKeepsAHistoryAndDisconnects) {
  FakeServer::install();
  settings.server_name_history[0] = "old.example";
  settings.server_name_history[1] = "older.example";
  open(MENU_PAGE_MULTIPLAYER);
  go_to_row(3);
  press(MENU_ENTER);  // "Request Restart" offline does nothing
  EXPECT_EQ(FakeServer::restarts, 0);

  go_to_row(2);  // "Server": page up walks back, page down forward, then the typed text
  settings.server_name.text = "typed";
  press(MENU_PAGE_UP);
  EXPECT_EQ(settings.server_name.text, "old.example");
  press(MENU_PAGE_UP, 3);  // stops at the last entry in use
  EXPECT_EQ(settings.server_name.text, "older.example");
  press(MENU_PAGE_DOWN, 2);
  EXPECT_EQ(settings.server_name.text, "typed");
  type(".net");

  go_to_row(1);
  EXPECT_EQ(row(1).label, "Connect");
  press(MENU_ENTER);
  EXPECT_EQ(FakeServer::target, "typed.net");
  EXPECT_EQ(settings.server_name_history[0], "typed.net");
  EXPECT_EQ(settings.server_name_history[1], "old.example");
  EXPECT_EQ(settings.server_name_history[2], "older.example");
  press(MENU_ENTER);  // the same name again: the history stays
  EXPECT_EQ(settings.server_name_history[1], "old.example");

  FakeServer::connected = true;
  EXPECT_EQ(row(1).label, "Disconnect");
  go_to_row(3);
  press(MENU_ENTER);
  EXPECT_EQ(FakeServer::restarts, 1);
  go_to_row(1);
  press(MENU_ENTER);
  EXPECT_EQ(FakeServer::disconnects, 1);
  EXPECT_STREQ(message_line(0), "Disconnected");
}

TEST_F(MenuTest, GraphicsSetsTheRoostFrequencyAndSwitchesTheWindow) {
  open(MENU_PAGE_GRAPHICS);
  go_to_row(11);  // "Roost Density"
  press(MENU_RIGHT);
  EXPECT_EQ(run_settings.roost_frequency, 260);

  settings.video_mode.current = 1;  // "Windowed"
  settings.xres.integer = 400;
  settings.yres.integer = 300;
  loop.windowed = false;
  go_to_row(2);  // "Switch To Selected Mode Now"
  press(MENU_ENTER);
  EXPECT_TRUE(loop.windowed);
  pass();
  pass();
  EXPECT_EQ(loop.screen_width, 400);
  EXPECT_EQ(loop.screen_height, 300);
}

// The chat page stays the chat page: its keys edit the chat line.
TEST_F(MenuTest, TheChatPageKeepsWorking) {
  open(MENU_PAGE_MAIN);
  loop.menu.open = false;
  tap(SDL_SCANCODE_T);
  pass();
  ASSERT_TRUE(loop.menu.open);
  ASSERT_EQ(loop.menu.page, MENU_PAGE_CHAT);
  pass();  // the page changed: its keys wait for the next frame
  type("/togglespy");
  press(MENU_ENTER);
  EXPECT_EQ(settings.spy.integer, 1);
  EXPECT_TRUE(loop.menu.chat.input.empty());
}

// A two-robot series of three motos on the flats: the page lists it, the
// series page enters, practises and resets its next event.
TEST_F(MenuTest, ThePointsSeriesPagesEnterPractiseAndResetEvents) {
  std::string events;
  for (int e = 1; e <= 3; ++e) {
    events += "\"Moto " + std::to_string(e) + "\" flats 0 1\n";
    for (int i = 0; i < 40; ++i) events += std::to_string(i < 3 ? 3 - i : 0) + " ";
    events += "\n";
    for (int i = 0; i < 40; ++i) events += std::to_string(i < 3 ? 10 * (3 - i) : 0) + " ";
    events += "\n";
  }
  testkit::write_file(folders->data + "series/test.series", "\"Flats Cup\"\n2 Novice\n20 21\n3\n" + events);
  reset_data_layer();  // the index sees the new file
  open(MENU_PAGE_MAIN);
  go_to_row(2);
  press(MENU_ENTER);
  ASSERT_EQ(loop.menu.page, MENU_PAGE_SERIES_LIST);
  ASSERT_EQ(series_list.size(), 1u);
  EXPECT_EQ(row(3).label, "Flats Cup");
  EXPECT_EQ(row(4).kind, ROW_EMPTY);
  go_to_row(3);
  press(MENU_ENTER);
  ASSERT_EQ(loop.menu.page, MENU_PAGE_SERIES);
  EXPECT_EQ(menu_page_title(MENU_PAGE_SERIES), "Flats Cup");
  pass();  // the standings table is drawn below the rows

  go_to_row(2);  // "Practice Next Event": the event's field, not counted
  press(MENU_ENTER);
  EXPECT_FALSE(loop.menu.open);
  EXPECT_EQ(series_event_in_progress(), -1);
  EXPECT_FALSE(race.practice);  // the robots ride their lines, as in the event
  EXPECT_EQ(race.lineup[0], SLOT_ROBOT_NUMBER_BASE + 20);
  EXPECT_EQ(race.lineup[2], SLOT_HUMAN);

  loop.menu.open = true;
  enter_menu_page(loop.menu, MENU_PAGE_SERIES);
  go_to_row(1);  // "Enter Next Event"
  press(MENU_ENTER);
  EXPECT_FALSE(loop.menu.open);
  EXPECT_EQ(series_event_in_progress(), 0);
  EXPECT_EQ(loop.view.viewed_slot, 2);

  record_series_result(false);  // the event abandoned: recorded as it stood
  EXPECT_EQ(series_list[0].events_done, 1);
  loop.menu.open = true;
  enter_menu_page(loop.menu, MENU_PAGE_SERIES);
  go_to_row(3);  // "Reset Points"
  press(MENU_ENTER);
  EXPECT_EQ(series_list[0].events_done, 0);
  EXPECT_TRUE(loop.menu.open);
}

// "Race Against" puts the player in the first gate New Race gives a human,
// and will not record over the demo it plays.
TEST_F(MenuTest, PlaybackRaceAgainstRefusesToRecordOverItsDemo) {
  open(MENU_PAGE_MAIN);
  RaceSetup recorded = flats_race({SLOT_HUMAN}, 1);
  recorded.record = true;
  ASSERT_TRUE(start_race(recorded));
  for (int i = 0; i < 64; ++i) race_tick();
  ASSERT_TRUE(start_race(flats_race({SLOT_ROBOT}, 1)));  // closes the recording
  reset_data_layer();

  settings.record.current = 1;
  settings.playback_mode.current = 1;  // "Race Against"
  for (SettingItem& gate : settings.slot) gate.current = SLOT_EMPTY;
  settings.slot[3].current = SLOT_HUMAN;
  enter_menu_page(loop.menu, MENU_PAGE_PLAYBACK);  // the list takes in the demo just recorded
  int index = -1;
  for (size_t i = 0; i < demo_list.titles.size(); ++i)
    if (demo_list.titles[i] == "default") index = static_cast<int>(i);
  ASSERT_GE(index, 0);
  ASSERT_LT(index, MENU_LIST_ROWS);
  EXPECT_EQ(row(4 + index).label, "default");
  go_to_row(4 + index);
  press(MENU_ENTER);
  EXPECT_FALSE(loop.menu.open);
  bool refused = false;
  for (int age = 0; message_line(age); ++age)
    refused = refused || std::string(message_line(age)) == "Can't record and play from same file - recording disabled";
  EXPECT_TRUE(refused);
  EXPECT_TRUE(race.playback.header.track == "flats");
  EXPECT_EQ(race.lineup[3], SLOT_HUMAN);
}

// Every page through the real window: the panel darkens the race behind
// it, the cursor row is lit, and values stand right-aligned in their rows.
TEST_F(MenuTest, EveryPageIsDrawnWithItsCursorRowLit) {
  ASSERT_NE(font(FONT_TEXT).texture, 0);
  open(MENU_PAGE_MAIN);
  auto pixel = [&](int x, int y) {
    unsigned char rgb[3] = {};
    glReadPixels(x, loop.screen_height - 1 - y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    return std::array<int, 3>{rgb[0], rgb[1], rgb[2]};
  };
  // Draws the open page into the back buffer and reads it before the swap.
  auto draw = [&](auto&& read) {
    ASSERT_NE(begin_frame(window), nullptr);
    glClearColor(0.5f, 0.6f, 0.7f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    set_overlay_viewport(loop.screen_width, loop.screen_height);
    draw_menu(loop.menu, loop.screen_width, loop.screen_height);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    read();
    end_frame(window);
  };
  const int pages[] = {MENU_PAGE_MAIN,       MENU_PAGE_NEW_RACE,   MENU_PAGE_PLAYBACK,  MENU_PAGE_SERIES_LIST,
                       MENU_PAGE_TIME_TRIAL, MENU_PAGE_BIKE_SETUP, MENU_PAGE_SUSPENSION, MENU_PAGE_STABILITY,
                       MENU_PAGE_CONTROLS,   MENU_PAGE_GRAPHICS,   MENU_PAGE_MULTIPLAYER};
  for (int page : pages) {
    SCOPED_TRACE(page);
    enter_menu_page(loop.menu, page);
    pass();
    press(MENU_DOWN);
    pass();
    const MenuRowRect lit = menu_ui().rects.at(static_cast<size_t>(loop.menu.cursor_row));
    const MenuRowRect other = menu_ui().rects.at(0);
    draw([&] {
      // The lit row is orange at its left end, where no text stands.
      const auto band = pixel(lit.x0 + 3, (lit.y0 + lit.y1) / 2);
      EXPECT_GT(band[0], 180);
      EXPECT_GT(band[0], band[2] + 100);
      const auto plain = pixel(other.x0 + 3, (other.y0 + other.y1) / 2);
      EXPECT_LT(plain[0], 80);
      // Behind the menu the frame is darkened: its grey-blue drops.
      const auto corner = pixel(1, 1);
      EXPECT_LT(corner[2], 0.7 * 255 * 0.6);
    });
  }

  // Values stand right-aligned: the text of a choice ends near its row's
  // right end, however long it is.
  enter_menu_page(loop.menu, MENU_PAGE_BIKE_SETUP);
  pass();
  const MenuRowRect brake = menu_ui().rects.at(16);  // "Front Brake"
  const MenuRowRect arcade = menu_ui().rects.at(15);  // "Arcade Physics"
  auto rightmost_text = [&](const MenuRowRect& r) {
    int right = -1;
    std::vector<unsigned char> rgb(static_cast<size_t>((r.x1 - r.x0) * 3));
    glReadPixels(r.x0, loop.screen_height - 1 - (r.y0 + r.y1) / 2, r.x1 - r.x0, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    for (int x = 0; x < r.x1 - r.x0; ++x)
      if (rgb[static_cast<size_t>(x * 3)] > 200 && rgb[static_cast<size_t>(x * 3 + 1)] > 150) right = r.x0 + x;
    return right;
  };
  draw([&] {
    const int a = rightmost_text(arcade), b = rightmost_text(brake);
    EXPECT_GT(a, arcade.x1 - 30);
    EXPECT_GT(b, brake.x1 - 30);
    EXPECT_NEAR(a, b, 6);
  });
}

// Layout at the two screens the game must read well on: every row shown
// lies inside the window, rows and text are tall enough to read, and a
// number row's slider leaves room to press 15 pixels beyond its ends.
TEST(MenuLayout, PagesFitAndReadAt640By480And1920By1080) {
  GameLoop loop;
  const int sizes[][2] = {{640, 480}, {1920, 1080}};
  for (const auto& size : sizes) {
    for (int page : {MENU_PAGE_MAIN, MENU_PAGE_NEW_RACE, MENU_PAGE_BIKE_SETUP, MENU_PAGE_GRAPHICS,
                     MENU_PAGE_SERIES, MENU_PAGE_CONTROLS}) {
      SCOPED_TRACE(std::to_string(size[0]) + " page " + std::to_string(page));
      const std::vector<MenuRow> rows = menu_rows(page);
      int first = 0;
      const int last = static_cast<int>(rows.size()) - 1;
      const MenuLayout l = layout_menu_page(page, rows, size[0], size[1], last, &first, false);
      EXPECT_GE(l.text_height, 13);
      EXPECT_GE(l.visible_rows, std::min(static_cast<int>(rows.size()), 14));
      EXPECT_LE(first, last);
      EXPECT_GT(first + l.visible_rows, last);  // the cursor row is on screen
      for (int i = 0; i <= last; ++i) {
        const MenuRowRect& r = l.rects[static_cast<size_t>(i)];
        if (r.x0 == r.x1) continue;
        EXPECT_GE(r.x0, 0);
        EXPECT_LE(r.x1, size[0]);
        EXPECT_GE(r.y0, 0);
        EXPECT_LE(r.y1, size[1]);
        if (rows[static_cast<size_t>(i)].kind == ROW_NUMBER) {
          EXPECT_LT(r.x0, r.slider0 - MENU_SLIDER_REACH);
          EXPECT_GT(r.x1, r.slider1 + MENU_SLIDER_REACH);
        }
      }
      EXPECT_LE(l.panel_y1, size[1]);
    }
  }
}

}  // namespace
