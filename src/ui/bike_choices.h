// The Bike Setup page's choices that come from the game data: the
// pictures of riders, helmets, bikes and wheels, and the bike they suit.
#pragma once

// Rebuilds the texture choice lists ("Riding Gear", "Helmet", "Bike
// Graphics", "Wheel Graphics") from the game data.
void build_texture_choices();

// Selects a bike by name (through the old-name aliases), rebuilds its
// texture choices and resets "Bike Graphics" to "default". Unknown names
// leave the choice as it was.
void select_bike(const char* name);
