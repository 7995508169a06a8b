// The track as a ray tracer's scene.
#pragma once

#include <string>

// The scene text of "track.pov" for a ray tracer: the height field read
// from "terrain.png" beside it (scaled to the field and its height range),
// every statue's model as a mesh placed by its frame, the track's
// billboards as upright coloured panels, a sun and a camera.
std::string track_pov_text();
// Writes "track.pov" and its "terrain.png" into the home folder's
// "export/<track>/" (never into the track itself); false when either fails.
bool export_track_pov();
