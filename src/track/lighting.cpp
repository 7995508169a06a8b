/*
 * Reads a track's lighting file into a Lighting record line by line, splitting each line into a
 * keyword and its argument and applying it to the record. Flare elements collect in a scratch
 * flare until a flare_point or flare_vector line gives it a position and appends it, so elements
 * come before their flare's position line. After reading, the sun vector is made unit length and
 * missing sky and environment textures get defaults. ReadLighting installs the result as the
 * track's lighting and keeps the previous fog colour.
 */
#include "track/lighting.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/grow_array.h"
#include "core/messages.h"
#include "data/data_file.h"
#include "data/texture_cache.h"
#include "track/text_scan.h"
#include "track/track.h"
#include "track/track_files.h"

namespace {

constexpr const char* SKY_DEFAULTS[SKY_FACES] = {"@sky-n.ppm", "@sky-e.ppm", "@sky-s.ppm", "@sky-w.ppm",
                                                 "@sky-u.ppm"};
constexpr const char* SKY_KEYWORDS[SKY_FACES] = {"sky_n", "sky_e", "sky_s", "sky_w", "sky_u"};

// A fresh record but for the fog colour, which carries over.
Lighting fresh_lighting(const float fog_colour[4]) {
  Lighting fresh;
  std::copy_n(fog_colour, 4, fresh.fog_colour);
  return fresh;
}

void scan_vector(const std::string& argument, float* v) { scan_text(argument, " [ %f %f %f ] ", &v[0], &v[1], &v[2]); }

void normalise_sun(Lighting& lighting) {
  float* v = lighting.sun_vector;
  float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (!(length > 0.0f) || !std::isfinite(length)) {
    // No direction to normalise: the sun stays where the default puts it.
    v[0] = v[1] = v[2] = 1.0f;
    length = std::sqrt(3.0f);
  }
  // E.g. (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8); the fallback gives each component
  // 1/sqrt(3).
  for (int k = 0; k < 3; ++k) v[k] /= length;
}

void add_flare_element(LensFlare* flare, const std::string& argument) {
  float along, across, r, g, b, size;
  char name[1024];
  // A malformed element line, or one after FLARE_ELEMENTS are filled, is dropped without a
  // message.
  if (scan_text(argument, " [ %f %f ] [ %f %f %f ] %f %1023s", &along, &across, &r, &g, &b, &size, name) != 7)
    return;
  if (flare->element_count >= FLARE_ELEMENTS) return;
  int e = flare->element_count++;
  flare->offset[e][0] = along;
  flare->offset[e][1] = across;
  flare->colour[e][0] = r;
  flare->colour[e][1] = g;
  flare->colour[e][2] = b;
  flare->size[e] = size;
  flare->texture[e] = LoadTexture(name);
}

// One line; false when an unknown keyword ends the reading.
bool apply_line(const KeywordLine& line, Lighting& lighting, LensFlare* flare) {
  const std::string& word = line.keyword;
  const std::string& argument = line.argument;
  if (word == "sun_vector") scan_vector(argument, lighting.sun_vector);
  else if (word == "sun_color") scan_vector(argument, lighting.sun_colour);
  else if (word == "ambient") scan_vector(argument, lighting.ambient);
  else if (word == "global_ambient") scan_vector(argument, lighting.global_ambient);
  else if (word == "sky_env") lighting.environment = LoadTexture(argument.c_str());
  else if (word == "flare_element") add_flare_element(flare, argument);
  else if (word == "flare_point" || word == "flare_vector") {
    scan_vector(argument, flare->position);
    flare->kind = word == "flare_point" ? 0 : 1;
    // The scratch flare is appended and then reset, so the next flare starts with no elements.
    grow_push(lighting.flares, *flare);
    *flare = LensFlare{};
  } else if (word == "fog") {
    float r, g, b, density;
    // Only the colour's first three channels change; its fourth keeps the carried-over value.
    if (scan_text(argument, " [ %f %f %f ] %f ", &r, &g, &b, &density) == 4) {
      lighting.fog_colour[0] = r;
      lighting.fog_colour[1] = g;
      lighting.fog_colour[2] = b;
      lighting.fog_density = density;
    }
  } else {
    // Sky face keywords are tried last; only a word matching none of them ends the reading.
    for (int face = 0; face < SKY_FACES; ++face) {
      if (word == SKY_KEYWORDS[face]) {
        lighting.sky[face] = LoadTexture(argument.c_str());
        return true;
      }
    }
    post_message("Error reading lighting: Unknown identifier '%.950s'\n", word.c_str());
    return false;
  }
  return true;
}

}  // namespace

Lighting read_lighting(DataFile* file, const float fog_colour[4]) {
  Lighting lighting = fresh_lighting(fog_colour);
  LensFlare flare;
  char buffer[1024];
  KeywordLine line;
  while (df_gets(file, buffer, sizeof buffer)) {
    if (!split_keyword_line(buffer, " \t", &line)) continue;
    if (!apply_line(line, lighting, &flare)) break;
  }
  normalise_sun(lighting);
  for (int face = 0; face < SKY_FACES; ++face)
    if (lighting.sky[face] == 0) lighting.sky[face] = LoadTexture(SKY_DEFAULTS[face]);
  if (lighting.environment == 0) lighting.environment = LoadTexture("@sky-env.ppm");
  return lighting;
}

void ReadLighting(const TrackFiles& files) {
  std::unique_ptr<DataFile, DataFileCloser> file(df_open(files.path("lighting").c_str(), "rb"));
  // fresh_lighting and read_lighting copy the fog colour before the assignment overwrites the
  // record this pointer points into.
  const float* fog = track().lighting.fog_colour;
  track().lighting = file ? read_lighting(file.get(), fog) : fresh_lighting(fog);
}

void release_lighting() {
  // shrink_to_fit after clear gives the list's memory back, not just its elements.
  track().lighting.flares.clear();
  track().lighting.flares.shrink_to_fit();
}
