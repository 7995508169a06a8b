// Loading a whole track in its fixed order, releasing it, and the track
// hash: a RIPEMD-160 digest over the files that decide how the track rides
// (terrain, tile kinds, tile map, timing gates, statues and the statues'
// model files), which multiplayer compares with the server's.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// The files of a track folder the track hash covers, in its order (the
// statues' model files follow): the ground, its kinds, the gates and the
// statues, what decides how the track rides.
inline constexpr const char* TRACK_HASHED_FILES[] = {"terrain.hf", "terrain.png", "texturelist", "tilemap",
                                                     "tileinfo",   "timing_gates", "statues"};

// Hooks of the layers above the track; each starts as a call that does nothing.
struct TrackLoadHooks {
  void (*show_loading)() = [] {};    // draws "Loading track..." once, when a window exists
  void (*editor_prepare)() = [] {};  // the track editor's own state for this track
  void (*editor_release)() = [] {};
};
void set_track_load_hooks(const TrackLoadHooks& hooks);
const TrackLoadHooks& track_load_hooks();

// Loads the track folder `name` into the track record (track/track.h).
// 1 on success; 0 when the terrain fails, with the record's name cleared.
int LoadTrack(const std::string& name);
// Releases everything LoadTrack built and clears the record.
void UnloadTrack();

// The track hash of the files of track folder `name` as they are on disk
// now, with the loaded statues' model files (the editor's saved track).
std::array<uint8_t, 20> track_files_hash(const std::string& name);

// "savetrackinfo": writes "@<track>.trackinfo" (directory, title, lap
// counts, hash) and posts where. False when no track is loaded or the file
// cannot be written.
bool save_track_info();
