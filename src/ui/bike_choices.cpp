/*
 * Rebuilds the rider, head, bike and wheel texture choices from the data files, and switches the
 * bike model, setting its texture back to the default.
 */
#include "ui/bike_choices.h"

#include <cstring>
#include <string>

#include "core/bike_names.h"
#include "core/settings.h"
#include "data/data_dirs.h"

namespace {

// Fills a texture choice with "default" and every ".png" of the prefix.
void build_texture_choice(SettingItem& item, const std::string& prefix) {
  // The choice is restored by name after the list is rebuilt; when that name is gone it falls back
  // to index 0, "default".
  std::string keep = item.choice();
  item.options.assign(1, "default");
  item.option_values.assign(1, "");
  auto ends_with = [](const std::string& text, const char* tail) {
    size_t n = std::strlen(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
  };
  for (const std::string& path : list_data_files()) {
    if (!ends_with(path, ".png") || ends_with(path, "_norm.png") || ends_with(path, "_spec.png")) continue;
    size_t slash = path.rfind('/');
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    if (file.compare(0, prefix.size(), prefix) != 0) continue;
    // Example with prefix "wheels-": "bikes/wheels-red.png" becomes the option "red" with value
    // "@bikes/wheels-red.png"; the 4 dropped characters are ".png".
    item.options.push_back(file.substr(prefix.size(), file.size() - prefix.size() - 4));
    item.option_values.push_back("@" + path);
  }
  item.current = 0;
  for (size_t i = 0; i < item.options.size(); ++i)
    if (item.options[i] == keep) item.current = static_cast<int>(i);
}

}  // namespace

void build_texture_choices() {
  build_texture_choice(settings.rider_texture, "rider_body-");
  build_texture_choice(settings.head_texture, "rider_head-");
  build_texture_choice(settings.bike_texture, bike_texture_prefix(settings.bike.choice()));
  build_texture_choice(settings.wheel_texture, "wheels-");
}

void select_bike(const char* name) {
  const char* model = apply_bike_alias(name);
  SettingItem& bike = settings.bike;
  for (size_t i = 0; i < bike.options.size(); ++i) {
    if (bike.options[i] != model) continue;
    bike.current = static_cast<int>(i);
    // The bike's texture list depends on the model, so it is rebuilt for the new one and reset to
    // default; a name matching no option changes nothing.
    build_texture_choice(settings.bike_texture, bike_texture_prefix(model));
    settings.bike_texture.current = 0;
    return;
  }
}

