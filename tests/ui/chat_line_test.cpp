/*
 * Tests the chat line's submit path and its page keys. The fixture installs a menu game whose
 * connected hook reads `online` and whose send hook appends to `sent`, so each test can check what
 * went out alongside the messages, settings and history. SetUp resets all of these before every
 * test, and TearDown installs an empty game.
 */
#include "ui/chat_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/messages.h"
#include "core/settings.h"
#include "ui/menu.h"
#include "ui/menu_game.h"

namespace {

// Every line the send hook received, oldest first.
std::vector<std::string> sent;
// What the game's connected hook reports; chat text is only sent while this is true.
bool online = false;

struct Chat : ::testing::Test {
  ChatLine chat;
  void SetUp() override {
    reset_settings();
    clear_messages();
    sent.clear();
    online = false;
    MenuGame game;
    game.connected = [] { return online; };
    game.send_chat = [](const char* line) { sent.push_back(line); };
    set_menu_game(game);
  }
  void TearDown() override { set_menu_game({}); }
  // The clock is the time given to submit_chat_line; the spam checks compare these values.
  void submit(const std::string& line, double clock = 100) {
    chat.input = line;
    submit_chat_line(&chat, clock);
  }
};

}  // namespace

TEST_F(Chat, CommandsRunAndGoToTheHistory) {
  submit("/togglespy");
  EXPECT_EQ(settings.spy.integer, 1);
  EXPECT_STREQ(message_line(0), "Spy mode ON");
  submit("\\togglespy");
  EXPECT_STREQ(message_line(0), "Spy mode OFF");
  submit("/bbopt 12");
  EXPECT_EQ(settings.billboard_optimize_lookahead.integer, 12);
  EXPECT_STREQ(message_line(0), "Billboard optimization window is now 12");
  EXPECT_EQ(chat.history_count, 3);
  EXPECT_EQ(chat.history[0], "/bbopt 12");
  EXPECT_EQ(chat.history[2], "/togglespy");
  EXPECT_TRUE(chat.input.empty());

  // An unknown command does nothing and stays in the line.
  submit("/togglespyx");
  submit("/warp");
  EXPECT_EQ(chat.input, "/warp");
  EXPECT_EQ(chat.history_count, 3);
  // Spy is back to 0 because /togglespy ran twice above; the near-miss name toggled nothing.
  EXPECT_EQ(settings.spy.integer, 0);
  EXPECT_TRUE(sent.empty());
}

TEST_F(Chat, ChatNeedsAServerAndNoSpamming) {
  submit("hello");
  EXPECT_STREQ(message_line(0), "Not connected to server");
  EXPECT_EQ(chat.input, "hello");
  EXPECT_EQ(chat.history_count, 0);

  online = true;
  submit("hello", 100);
  submit("again", 101.5);  // within two seconds
  EXPECT_STREQ(message_line(0), "No one likes a spammer");
  EXPECT_EQ(chat.input, "again");
  // 102.5 is 2.5 seconds after the accepted send at 100, so this line goes out, while 101.5 was
  // refused.
  submit("again", 102.5);
  EXPECT_EQ(sent, (std::vector<std::string>{"hello", "again"}));
  EXPECT_EQ(chat.history[0], "again");

  // At most 466 bytes go out; the history keeps 119.
  submit(std::string(600, 'z'), 110);
  EXPECT_EQ(sent.back().size(), 466u);
  EXPECT_EQ(chat.history[0].size(), 119u);
}

TEST_F(Chat, TheHistoryKeepsAHundredLines) {
  for (int i = 0; i < 105; ++i) submit("/bbopt " + std::to_string(i));
  EXPECT_EQ(chat.history_count, 100);
  EXPECT_EQ(chat.history[0], "/bbopt 104");
  EXPECT_EQ(chat.history[99], "/bbopt 5");
}

TEST_F(Chat, ThePageKeysEditWalkAndScroll) {
  MenuState menu;
  menu.open = true;
  menu.page = MENU_PAGE_CHAT;
  const int up = 0x1148, down = 0x1150, enter = 0x101C, page_up = 0x1149;
  menu.keys.code[MENU_UP] = up;
  menu.keys.code[MENU_DOWN] = down;
  menu.keys.code[MENU_ENTER] = enter;
  menu.keys.code[MENU_PAGE_UP] = page_up;
  auto type = [&](const std::string& text) {
    for (char c : text) chat_page_key(menu, static_cast<unsigned char>(c), 0);
  };
  type("/bbopt 33");
  chat_page_key(menu, 8, 0);  // backspace
  type("4");
  // Backspace removed the 3, so the line runs as "/bbopt 34".
  chat_page_key(menu, enter, 0);
  EXPECT_EQ(settings.billboard_optimize_lookahead.integer, 34);
  type("/togglespy");
  chat_page_key(menu, enter, 0);

  // The history holds "/togglespy" at 0 and "/bbopt 34" at 1, so two ups reach the older.
  chat_page_key(menu, up, 0);
  chat_page_key(menu, up, 0);
  EXPECT_EQ(menu.chat.input, "/bbopt 34");
  chat_page_key(menu, up, 0);  // nothing older
  EXPECT_EQ(menu.chat.input, "/bbopt 34");
  chat_page_key(menu, down, 0);
  // Two downs walk back past the newest entry to an empty line.
  chat_page_key(menu, down, 0);
  EXPECT_EQ(menu.chat.input, "");

  for (int i = 0; i < 1000; ++i) chat_page_key(menu, page_up, 0);
  // However many page ups arrive, the scroll stops at 950.
  EXPECT_EQ(menu.chat.scroll, 950);

  // Keys right after the page changed are not the page's.
  menu.key_lock = true;
  // With key_lock set, typed characters leave the line unchanged.
  type("x");
  EXPECT_EQ(menu.chat.input, "");
}
