// Number plates: each rider's number drawn once into a small texture that
// the plate models map undistorted, black figures on a white plate.
#pragma once

// The plate texture of a number ("" gives a blank plate); 0 when the
// digits font cannot be read. Plates are kept for the whole run.
int number_plate_texture(const char* number);

struct Image;
// The plate picture itself (RGBA, 128 x 128), from a digits font picture.
bool paint_number_plate(const char* number, Image* plate);
