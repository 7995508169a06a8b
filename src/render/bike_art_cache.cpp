/*
 * Keeps one cached BikeDrawArt per race slot, rebuilt from the bike's art names only when the
 * slot's bike pointer, its load serial or the texture memory generation no longer matches what was
 * cached. bike_draw_art is the single entry point, and attach_all_bike_art just calls it for every
 * slot. The lookup resolves each part name through the model cache and each texture set through
 * LoadTexture; an empty name gives a null model or a texture of 0.
 */
#include "render/bike_art_cache.h"

#include "data/texture_cache.h"
#include "physics/bike.h"
#include "race/race_session.h"
#include "render/model_cache.h"
#include "render/number_plates.h"

namespace {

BikeDrawArt slots[RACE_SLOTS];

Model* model_named(const std::string& name) { return name.empty() ? nullptr : load_model(name.c_str()); }

int texture_named(const std::string& name) { return name.empty() ? 0 : LoadTexture(name.c_str()); }

SurfaceTextures surface(const BikeArt::Texture& t) {
  return {texture_named(t.name), texture_named(t.normal_map), texture_named(t.specular_map)};
}

void look_up(BikeDrawArt& art, const Bike& bike) {
  const BikeArt& a = bike.art;
  // The order of this array must follow the BikePart enum, since names[part] becomes models[part];
  // a new part needs an entry here and in bike_part_body's table.
  const std::string* names[BIKE_PARTS] = {&a.frame,       &a.side_plates, &a.fork_upper,    &a.front_plate,
                                          &a.fork_lower,  &a.swingarm,    &a.front_wheel,   &a.rear_wheel,
                                          &a.rider_plate, &a.rider_body,  &a.rider_body_fp, &a.rider_head};
  for (int part = 0; part < BIKE_PARTS; ++part) art.models[part] = model_named(*names[part]);
  art.bike_texture = surface(a.bike);
  art.wheel_texture = surface(a.wheels);
  art.body_texture = surface(a.rider_body_texture);
  art.head_texture = surface(a.rider_head_texture);
  art.plate_texture = number_plate_texture(bike.number);
}

}  // namespace

const BikeDrawArt* bike_draw_art(int slot) {
  if (slot < 0 || slot >= RACE_SLOTS) return nullptr;
  const Bike* bike = race.slot_bike[slot];
  if (!bike) return nullptr;
  BikeDrawArt& art = slots[slot];
  if (art.bike != bike || art.bike_serial != bike->load_serial || art.generation != texture_memory.generation) {
    // Clearing first means a part whose name is now empty ends null instead of keeping the
    // previous bike's model or textures.
    art = BikeDrawArt{};
    look_up(art, *bike);
    art.bike = bike;
    art.bike_serial = bike->load_serial;
    art.generation = texture_memory.generation;
  }
  return &art;
}

void attach_all_bike_art() {
  for (int slot = 0; slot < RACE_SLOTS; ++slot) bike_draw_art(slot);
}

int bike_part_body(int part) {
  static constexpr int bodies[BIKE_PARTS] = {BODY_FRAME,       BODY_FRAME,      BODY_FORK_UPPER, BODY_FORK_UPPER,
                                             BODY_FORK_LOWER,  BODY_SWINGARM,   BODY_FRONT_WHEEL, BODY_REAR_WHEEL,
                                             BODY_RIDER,       BODY_RIDER,      BODY_RIDER,      BODY_RIDER};
  // The table follows BikePart order: the plates go with the frame and the upper fork, and all
  // four rider parts go with the rider body. Any out-of-range part falls back to the frame.
  return part >= 0 && part < BIKE_PARTS ? bodies[part] : BODY_FRAME;
}
