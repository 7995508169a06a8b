/*
 * Turns option text into a ServerConfig. read_server_config_text splits each line of a config file
 * into a name and a value and passes them to set_server_option, which checks the value's form or
 * range and stores it in the config. Helpers in the anonymous namespace parse whole-string
 * integers and doubles within bounds and split comma lists. Reading stops at the first bad line
 * and reports its line number and reason. Fields set by earlier lines stay set.
 */
#include <cstdlib>
#include <sstream>

#include "server/server.h"

namespace {

// Accepts only text that is wholly a base-10 number within lo..hi inclusive. With bounds 0..65535,
// "12" gives 12, while "12x", "" or "70000" leave *out untouched and return false.
bool read_int(const std::string& text, int lo, int hi, int* out) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != 0 || v < lo || v > hi) return false;
  *out = static_cast<int>(v);
  return true;
}

// The negated range test also rejects NaN, because every comparison with NaN is false. Trailing
// text after the number fails, as in read_int.
bool read_double(const std::string& text, double lo, double hi, double* out) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != 0 || !(v >= lo && v <= hi)) return false;
  *out = v;
  return true;
}

// Empty items are dropped, so "a,,b," gives {a, b} and "," gives nothing.
std::vector<std::string> split_list(const std::string& text) {
  std::vector<std::string> names;
  std::string name;
  std::istringstream in(text);
  while (std::getline(in, name, ','))
    if (!name.empty()) names.push_back(name);
  return names;
}

}  // namespace

// Each option overwrites its field except master, which appends, so repeated master lines register
// with several list servers. An unknown name fails with its own message; any other failure reports
// the value and the name.
bool set_server_option(const std::string& name, const std::string& value, ServerConfig* c, std::string* error) {
  bool ok = true;
  if (name == "port") ok = read_int(value, 0, 65535, &c->port);
  else if (name == "laps") ok = read_int(value, 0, 1000, &c->laps);
  else if (name == "minutes") ok = read_double(value, 0, 1000, &c->minutes);
  else if (name == "password") c->password = value;
  else if (name == "max-riders") ok = read_int(value, 1, RACE_SLOTS, &c->max_riders);
  else if (name == "races") ok = read_int(value, 0, 1000000, &c->races);
  else if (name == "motd") c->motd = value.substr(0, 120);
  else if (name == "name") c->name = value.substr(0, STATUS_NAME_MAX);
  else if (name == "master") {
    // An empty master name is refused rather than added.
    ok = !value.empty();
    if (ok) c->masters.push_back(value);
  }
  else if (name == "gate-drop") ok = read_double(value, 0, 600, &c->gate_drop_seconds);
  else if (name == "finish-wait") ok = read_double(value, 0, 3600, &c->finish_wait_seconds);
  else if (name == "max-minutes") ok = read_double(value, 0.1, 600, &c->max_race_minutes);
  else if (name == "data") c->data_dir = value;
  else if (name == "home") c->home_dir = value;
  else if (name == "record-traffic") c->record_path = value;
  else if (name == "tracks") {
    // Replaces the whole list, unlike master. A value made only of commas is an error.
    c->tracks = split_list(value);
    ok = !c->tracks.empty();
  } else {
    *error = "unknown option '" + name + "'";
    return false;
  }
  if (!ok) *error = "bad value '" + value + "' for " + name;
  return ok;
}

bool read_server_config_text(const std::string& text, ServerConfig* config, std::string* error) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    // Everything from the first '#' on is dropped, so no value can contain '#'.
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.pop_back();
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) continue;
    line.erase(0, start);
    // The name ends at the first space, tab or '='. The value then skips any run of these, so
    // "port=8000", "port 8000" and "port = 8000" all give port and 8000.
    const size_t gap = line.find_first_of(" \t=");
    const std::string name = line.substr(0, gap);
    // A bare name gets an empty value, which every numeric option rejects.
    std::string value = gap == std::string::npos ? "" : line.substr(gap + 1);
    value.erase(0, value.find_first_not_of(" \t="));
    std::string why;
    if (!set_server_option(name, value, config, &why)) {
      *error = "line " + std::to_string(number) + ": " + why;
      return false;
    }
  }
  return true;
}
