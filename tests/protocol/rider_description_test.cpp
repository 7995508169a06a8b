// The rider description text: what every field becomes when read, and the
// text a description is sent as.
#include <string>

#include <gtest/gtest.h>

#include "protocol/rider_description.h"

namespace {

// `expected` lists what every field of RiderDescription must read as for `text`.
struct DescriptionCase {
  const char* name;
  std::string text;
  RiderDescription expected;
};

TEST(RiderDescription, ReadsEveryField) {
  // 100 bytes is longer than the 63 bytes a field keeps.
  const std::string long_name(100, 'n');
  const DescriptionCase cases[] = {
      {"all fields", "kx125|@b.png|@k.png|@w.png|@h.png\n44\nFour",
       {"kx125", "@b.png", "@k.png", "@w.png", "@h.png", "44", "Four"}},
      {"absent textures", "crf250||||\n7\nTester", {"crf250", "", "", "", "", "7", "Tester"}},
      {"number cut to three", "yz125||||\n12345\nX", {"yz125", "", "", "", "", "123", "X"}},
      {"fields cut at 63 bytes", "b||||\n1\n" + long_name, {"b", "", "", "", "", "1", long_name.substr(0, 63)}},
      {"carriage returns dropped", "rm125||||\r\n9\r\nName\r", {"rm125", "", "", "", "", "9", "Name"}},
      {"the name keeps its line breaks", "rm125||||\n9\nTwo\nLines", {"rm125", "", "", "", "", "9", "Two\nLines"}},
      {"a NUL ends the text", std::string("kx125||||\n5\nAb\0cd", 17), {"kx125", "", "", "", "", "5", "Ab"}},
      {"no bars: one long bike field", "crf250\n7\nname", {"crf2507name", "", "", "", "", "", ""}},
      {"empty", "", {}},
  };
  for (const DescriptionCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Every field starts as "old", so each expectation proves the parser overwrote it; in the
    // empty case every field must be cleared.
    RiderDescription d{"old", "old", "old", "old", "old", "old", "old"};
    parse_rider_description(c.text, &d);
    EXPECT_EQ(d.bike, c.expected.bike);
    EXPECT_EQ(d.body_texture, c.expected.body_texture);
    EXPECT_EQ(d.bike_texture, c.expected.bike_texture);
    EXPECT_EQ(d.wheel_texture, c.expected.wheel_texture);
    EXPECT_EQ(d.head_texture, c.expected.head_texture);
    EXPECT_EQ(d.number, c.expected.number);
    EXPECT_EQ(d.name, c.expected.name);
  }
}

TEST(RiderDescription, FormatsTheTextItIsReadFrom) {
  // Empty textures come out as nothing between their bars, which is why two bars stand together in
  // the expected text.
  const RiderDescription d{"kx250f(2009)", "@body.png", "", "@wheel.png", "", "82", "Sam"};
  const std::string text = format_rider_description(d);
  EXPECT_EQ(text, "kx250f(2009)|@body.png||@wheel.png|\n82\nSam");
  RiderDescription back;
  parse_rider_description(text, &back);
  // Formatting what was parsed gives the same text again, so a description survives a send and a
  // read.
  EXPECT_EQ(format_rider_description(back), text);
}

}  // namespace
