// The configuration file "config" in the home folder: read once at
// start-up, written back in full at shut-down.
#pragma once

#include <string>

struct ControlBinding;

// Reads "@config" into the settings; a missing file leaves the defaults.
void load_config();

// Writes every key in its fixed order to "@config". The text goes to a
// temporary file in the home folder first and is then renamed over the old
// file, so a failed write keeps the previous configuration. Returns false
// when nothing could be written.
bool save_config();

// The whole configuration text as save_config writes it.
std::string config_text();

// Parses a binding value: "(k)name", a bare key name, or "(low,high)axis".
void parse_binding(ControlBinding* binding, const char* text);

