// The maps that give lit surfaces their relief and shine under the shader
// programs, derived from a surface's own picture: brightness is read as
// height for the normal map, and the specular map says how strongly and
// how sharply each texel reflects the sun.
#pragma once

#include "kit/image.h"

namespace kit {

// Tangent-space normals (x right, y up the picture, z out of the surface)
// encoded as colour n * 0.5 + 0.5, from the picture's brightness taken as
// height; `relief` scales how steep the bumps are.
Image normal_map(const Image& picture, double relief);

// Specular strength in the colour (brighter texels shine more, scaled by
// `strength`) and the exponent in alpha (exponent = alpha * 128 + 1/8).
Image specular_map(const Image& picture, double strength, double exponent);

}  // namespace kit
