// Drawing one slot's bike and rider: every part model placed by the world
// transform of the physics body it belongs to, the rider skinned to reach
// bars, pegs and seat, then the additive highlight layer.
#pragma once

enum RiderDrawMode {
  RIDER_NORMAL,        // the whole rider
  RIDER_FIRST_PERSON,  // the viewer's own body, seen from the helmet
  RIDER_HIDDEN,        // no rider at all
};

// The opaque pass, at `alpha` opacity (1 for a solid bike). Returns false
// for a slot without a bike.
bool draw_bike(int slot, RiderDrawMode mode, float alpha);

// The highlight layer (blend one/one, lighting off, the environment
// texture bound by the caller).
void draw_bike_highlights(int slot, RiderDrawMode mode);
