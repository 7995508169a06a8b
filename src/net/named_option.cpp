/*
 * Reads one option from the cursor as "--name=value", or as "--name" with its value in the
 * following argument; an argument not starting with "--" fails with an error.
 */
#include "net/named_option.h"

#include <cstring>

bool take_named_option(ArgCursor* cursor, std::string* name, std::string* value, std::string* error) {
  const char* arg = take_argument(cursor);
  if (!arg) return false;
  if (std::strncmp(arg, "--", 2) != 0) {
    *error = std::string("unexpected argument '") + arg + "'";
    return false;
  }
  *name = arg + 2;
  // The split is at the first '=': "--a=b=c" gives name "a" and value "b=c".
  const size_t equals = name->find('=');
  if (equals != std::string::npos) {
    *value = name->substr(equals + 1);
    name->erase(equals);
    return true;
  }
  const char* following = take_argument(cursor);
  if (!following) {
    *error = std::string(arg) + " needs a value";
    return false;
  }
  *value = following;
  return true;
}
