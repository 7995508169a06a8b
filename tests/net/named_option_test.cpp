/*
 * Checks take_named_option over a table of argument lists, each case giving the args, whether the
 * read succeeds, and the name, value and error it must leave.
 */
#include "net/named_option.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The servers' reader of options named in a table.
TEST(NamedOption, TakesEitherFormAndSaysWhatIsWrong) {
  struct Case {
    std::vector<const char*> args;
    bool ok;
    const char *name, *value, *error;
  };
  // An option written as "--name=" succeeds with an empty value, while "--port" alone fails for
  // want of one.
  const Case cases[] = {
      {{"--port", "19800"}, true, "port", "19800", ""},
      {{"--port=19800"}, true, "port", "19800", ""},
      {{"--name="}, true, "name", "", ""},
      {{"--port"}, false, "port", "", "--port needs a value"},
      {{"stray"}, false, "", "", "unexpected argument 'stray'"},
  };
  for (const Case& c : cases) {
    std::vector<char*> argv;
    for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
    ArgCursor cursor{argv.data(), static_cast<int>(argv.size())};
    std::string name, value, error;
    EXPECT_EQ(take_named_option(&cursor, &name, &value, &error), c.ok) << c.args[0];
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(error, c.error);
    // Every case, failing ones included, uses up all of its arguments.
    EXPECT_EQ(cursor.left, 0);
  }
}

}  // namespace
