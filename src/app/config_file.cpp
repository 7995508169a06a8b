/*
 * Reads and writes the key=value configuration through the table from setting_rows(). Each row
 * pairs a key with a setting item, a control binding or a server-name history string. Loading
 * matches each line's key against the rows and parses the value by the row's kind. Saving walks
 * the same rows in order and formats each value in the form load_config reads back. The bike row
 * goes to select_bike, and a stability value also applies its preset.
 */
#include "app/config_file.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/settings.h"
#include "data/data_dirs.h"
#include "data/data_file.h"
#include "data/safe_write.h"
#include "platform/base/paths.h"
#include "ui/bike_choices.h"

namespace {

void load_value(SettingItem& item, const char* value) {
  switch (item.kind) {
    case SettingKind::INTEGER: {
      int parsed;
      // An unreadable value leaves the previous integer in place.
      if (std::sscanf(value, "%d", &parsed) == 1) item.integer = parsed;
      break;
    }
    case SettingKind::NUMBER: {
      float parsed;
      if (std::sscanf(value, "%f", &parsed) != 1) break;
      double number = parsed;
      // Clamped into the item's range: with minimum 0 and maximum 1, "1.7" becomes 1 and "nan"
      // becomes 0, because NaN fails the comparison.
      if (!(number >= item.minimum)) number = item.minimum;  // NaN too
      if (number > item.maximum) number = item.maximum;
      item.value = number;
      break;
    }
    case SettingKind::CHOICE:
      // Matched by exact option text; a value not among the options keeps the current choice.
      for (size_t i = 0; i < item.options.size(); ++i) {
        if (item.options[i] == value) {
          item.current = static_cast<int>(i);
          break;
        }
      }
      break;
    case SettingKind::TEXT:
      // strnlen stops at max_length, so longer text is cut without reading past that point.
      item.text.assign(value, strnlen(value, static_cast<size_t>(item.max_length)));
      break;
  }
}

std::string format_value(const SettingItem& item) {
  char text[64];
  switch (item.kind) {
    case SettingKind::INTEGER:
      std::snprintf(text, sizeof text, "%d", item.integer);
      return text;
    case SettingKind::NUMBER:
      // %f writes six decimals, so 0.5 is saved as "0.500000".
      std::snprintf(text, sizeof text, "%f", item.value);
      return text;
    case SettingKind::CHOICE:
      return item.choice();
    case SettingKind::TEXT:
      return item.text;
  }
  return "";
}

std::string format_binding(const ControlBinding& binding) {
  if (!binding.axis_name.empty()) {
    char points[96];
    std::snprintf(points, sizeof points, "(%f,%f)", binding.low, binding.high);
    // Yields "(low,high)" followed by the axis name, which parse_binding recognises as the axis
    // form.
    return points + binding.axis_name;
  }
  return "(k)" + binding.key_name;
}

}  // namespace

void parse_binding(ControlBinding* binding, const char* text) {
  while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\v' || *text == '\f')
    ++text;
  // Every field is reset first, so no key code or axis handle from an earlier binding survives.
  // Resolving the names happens elsewhere.
  binding->key_name.clear();
  binding->key_code = 0;
  binding->axis_name.clear();
  binding->axis_handle = nullptr;
  binding->low = 0.0f;
  binding->high = 1.0f;
  float low, high;
  const char* close = std::strchr(text, ')');
  // The axis form needs a leading '(', some ')' and two floats. The axis name is everything after
  // the first ')'. Anything else falls through to the key form.
  if (text[0] == '(' && close && std::sscanf(text, "(%f,%f)", &low, &high) == 2) {
    binding->low = low;
    binding->high = high;
    binding->axis_name = close + 1;
    return;
  }
  if (std::strncmp(text, "(k)", 3) == 0) text += 3;
  binding->key_name = text;
}

void load_config() {
  DataFile* file = df_open("@config", "rb");
  if (!file) return;
  char line[1024];
  while (df_gets(file, line, sizeof line)) {
    char* equals = std::strchr(line, '=');
    // Lines without '=' are skipped; the key is the text before the first '='.
    if (!equals) continue;
    *equals = 0;
    char* value = equals + 1;
    size_t length = std::strlen(value);
    while (length > 0 && (value[length - 1] == '\r' || value[length - 1] == '\n')) value[--length] = 0;
    for (const SettingRow& row : setting_rows()) {
      if (row.key != line) continue;
      if (row.item == &settings.bike) {
        select_bike(value);
      } else if (row.item) {
        load_value(*row.item, value);
        // The advanced assist values follow the stability slider; later
        // lines may still override them one by one.
        if (row.item == &settings.stability) apply_stability_preset(std::floor(settings.stability.value));
      } else if (row.binding) {
        parse_binding(row.binding, value);
      } else if (row.history && length <= SERVER_NAME_HISTORY_MAX) {
        *row.history = value;
      }
      // Only the first row with the key takes the value.
      break;
    }
  }
  df_close(file);
}

std::string config_text() {
  std::string text;
  for (const SettingRow& row : setting_rows()) {
    if (row.item) {
      text += row.key + "=" + format_value(*row.item) + "\n";
    } else if (row.history) {
      text += row.key + "=" + *row.history + "\n";
    } else if (row.binding && row.binding->bound()) {
      text += row.key + "=" + format_binding(*row.binding) + "\n";
    }
  }
  return text;
}

bool save_config() {
  std::string home = home_folder();
  // Without a home folder, or when it cannot be created, returns false and writes nothing.
  if (home.empty() || !make_folders(home)) return false;
  return write_file_safely(home + "config", config_text());
}
