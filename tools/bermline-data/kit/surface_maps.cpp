/*
 * Derives normal and specular maps from a picture's brightness, texel by texel.
 */
#include "kit/surface_maps.h"

#include <algorithm>
#include <cmath>

namespace kit {

namespace {

// Standard luma weights for red, green and blue.
double brightness(const Colour& c) { return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b; }

double height_at(const Image& picture, int x, int y) {
  // Clamping repeats the edge texels, so slopes at the border span only one step.
  x = std::clamp(x, 0, picture.width - 1);
  y = std::clamp(y, 0, picture.height - 1);
  return brightness(picture.at(x, y));
}

}  // namespace

Image normal_map(const Image& picture, double relief) {
  Image out(picture.width, picture.height);
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      // Slopes across three texels; rows run down the picture, so up the
      // surface is -y.
      double dx = height_at(picture, x + 1, y) - height_at(picture, x - 1, y);
      // A picture brighter to the right gives a positive dx, which tilts the normal toward -x.
      double dy = height_at(picture, x, y - 1) - height_at(picture, x, y + 1);
      double nx = -dx * relief, ny = -dy * relief, nz = 1;
      double length = std::sqrt(nx * nx + ny * ny + nz * nz);
      out.at(x, y) = {static_cast<float>(nx / length * 0.5 + 0.5), static_cast<float>(ny / length * 0.5 + 0.5),
                      static_cast<float>(nz / length * 0.5 + 0.5), 1};
    }
  return out;
}

Image specular_map(const Image& picture, double strength, double exponent) {
  Image out(picture.width, picture.height);
  // Inverts exponent = alpha·128 + 1/8, capped just below 1.
  const float alpha = static_cast<float>(std::clamp((exponent - 0.125) / 128, 0.0, 1.0 - 1.0 / 255));
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      const float s = static_cast<float>(std::clamp(brightness(picture.at(x, y)) * strength, 0.0, 1.0));
      out.at(x, y) = {s, s, s, alpha};
    }
  return out;
}

}  // namespace kit
