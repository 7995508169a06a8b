#include "protocol/rider_description.h"

std::string format_rider_description(const RiderDescription& d) {
  return d.bike + "|" + d.body_texture + "|" + d.bike_texture + "|" + d.wheel_texture + "|" + d.head_texture + "\n" + d.number +
         "\n" + d.name;
}

void parse_rider_description(std::string_view text, RiderDescription* out) {
  std::string* fields[] = {&out->bike,         &out->body_texture, &out->bike_texture, &out->wheel_texture,
                           &out->head_texture, &out->number,       &out->name};
  for (std::string* f : fields) f->clear();
  int field = 0;
  for (const char c : text) {
    if (c == 0 || field == 7) break;
    // '|' ends the first four fields, a line break the fifth and sixth;
    // other line breaks on the first line are dropped, the name keeps them.
    const bool splits = field < 4 ? c == '|' : field < 6 ? c == '\n' : false;
    if (splits) {
      ++field;
      continue;
    }
    if (c == '\r' || (field < 5 && c == '\n')) continue;
    if (fields[field]->size() < DESCRIPTION_FIELD_MAX) fields[field]->push_back(c);
  }
  if (out->number.size() > RIDER_NUMBER_MAX) out->number.resize(RIDER_NUMBER_MAX);
}
