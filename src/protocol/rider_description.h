// A rider as the protocol describes it: the bike, four textures, the
// number and the name, sent as the text "bike|body|bike texture|wheel
// texture|head\nnumber\nname" (absent textures as empty fields). One
// parse and one format for every side.
#pragma once

#include <string>
#include <string_view>

constexpr size_t DESCRIPTION_FIELD_MAX = 63;  // bytes a field keeps
constexpr size_t RIDER_NUMBER_MAX = 3;

struct RiderDescription {
  std::string bike, body_texture, bike_texture, wheel_texture, head_texture, number, name;
};

// The text of a description.
std::string format_rider_description(const RiderDescription& d);
// Reads a text into `out` (reusing its strings' room): five fields split
// by '|' on the first line, then the number and the name; carriage
// returns dropped, every field cut at DESCRIPTION_FIELD_MAX bytes and the
// number at RIDER_NUMBER_MAX; the text ends at a NUL.
void parse_rider_description(std::string_view text, RiderDescription* out);
