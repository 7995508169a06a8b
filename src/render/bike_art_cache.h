// What draws each slot's bike: its part models and textures, looked up in
// the model and texture caches once per bike (the names were chosen when
// the bike was loaded), and its number plate.
#pragma once

#include <cstdint>

struct Bike;
struct Model;

enum BikePart {
  PART_FRAME,
  PART_SIDE_PLATES,
  PART_FORK_UPPER,
  PART_FRONT_PLATE,
  PART_FORK_LOWER,
  PART_SWINGARM,
  PART_FRONT_WHEEL,
  PART_REAR_WHEEL,
  PART_RIDER_PLATE,
  PART_RIDER_BODY,
  PART_RIDER_BODY_FP,
  PART_RIDER_HEAD,
  BIKE_PARTS
};

// A texture with the maps the shaders may use beside it (0 = none).
struct SurfaceTextures {
  int texture = 0, normal_map = 0, specular_map = 0;
};

struct BikeDrawArt {
  const Bike* bike = nullptr;  // the bike these were looked up for
  uint64_t bike_serial = 0;    // which load of a bike that was
  int generation = -1;         // and the race generation
  Model* models[BIKE_PARTS] = {};
  SurfaceTextures bike_texture, wheel_texture, body_texture, head_texture;
  int plate_texture = 0;
};

// The art of slot `slot`'s bike, looked up again when the slot holds
// another bike (a new load, even at a freed bike's address) or the texture
// generation moved on; null for an empty slot.
const BikeDrawArt* bike_draw_art(int slot);

// Looks up the art of every slot's bike now (at a race start).
void attach_all_bike_art();

// The physics body each part is placed by (BikeBodyIndex).
int bike_part_body(int part);
