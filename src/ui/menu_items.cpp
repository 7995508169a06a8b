// The menu's items: stepping choices and numbers, slider positions, text
// editing at a caret, and how values read on screen.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/settings.h"
#include "ui/menu.h"

const char* ChoiceList::label() const {
  if (!options || !current || *current < 0 || *current >= count()) return "";
  return (*options)[static_cast<size_t>(*current)].c_str();
}

void step_choice(const ChoiceList& list, int direction) {
  const int n = list.count();
  if (n <= 0 || !list.current) return;
  const int from = std::clamp(*list.current, 0, n - 1);
  *list.current = ((from + direction) % n + n) % n;
}

void step_number(SettingItem* item, int steps) {
  const double value = item->value + steps * item->step;
  item->value = std::clamp(value, item->minimum, item->maximum);
}

double slider_value(const SettingItem& item, int x, int left, int right) {
  if (right <= left || !(item.step > 0)) return item.value;
  const double share = static_cast<double>(x - left) / (right - left);
  const double steps = std::round(share * (item.maximum - item.minimum) / item.step);
  return std::clamp(item.minimum + steps * item.step, item.minimum, item.maximum);
}

std::string number_text(const SettingItem& item) {
  // As many decimals as the step has (a step of 0.0625 shows four).
  int decimals = 0;
  for (double step = item.step; decimals < 5 && std::fabs(step - std::round(step)) > 1e-9; step *= 10) ++decimals;
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, item.value);
  return text;
}

bool edit_text(SettingItem* item, int* caret, bool insert, int code, bool left, bool right) {
  std::string& text = item->text;
  const int length = static_cast<int>(text.size());
  *caret = std::clamp(*caret, 0, length);
  if (left) {
    *caret = std::max(*caret - 1, 0);
    return false;
  }
  if (right) {
    *caret = std::min(*caret + 1, length);
    return false;
  }
  if (code == MENU_CHAR_BACKSPACE) {
    if (*caret == 0) return false;
    text.erase(static_cast<size_t>(*caret - 1), 1);
    --*caret;
    return true;
  }
  if (code == MENU_CHAR_DELETE) {
    if (*caret >= length) return false;
    text.erase(static_cast<size_t>(*caret), 1);
    return true;
  }
  // Letters, digits, punctuation and blanks, while the caret is inside the
  // field's length; a full field in insert mode takes nothing more.
  if (code < MENU_CHAR_SPACE || code > 0xFF || *caret >= item->max_length) return false;
  const char c = static_cast<char>(code);
  if (insert) {
    if (length >= item->max_length) return false;
    text.insert(static_cast<size_t>(*caret), 1, c);
  } else if (*caret < length) {
    text[static_cast<size_t>(*caret)] = c;
  } else {
    text.push_back(c);
  }
  ++*caret;
  return true;
}

std::string binding_text(const ControlBinding& binding) {
  if (!binding.key_name.empty()) return binding.key_name;
  if (!binding.axis_name.empty()) return binding.axis_name;
  return "(none)";
}
