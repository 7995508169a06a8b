// The game servers' reader of their command lines: every option takes a
// value and is looked up by name in the server's own table.
#pragma once

#include <string>

#include "platform/base/command_args.h"

// Takes the next argument as an option of any name, "--name value" or
// "--name=value". False with `error` set when it is no option (`name` left
// empty) or lacks its value.
bool take_named_option(ArgCursor* cursor, std::string* name, std::string* value, std::string* error);
