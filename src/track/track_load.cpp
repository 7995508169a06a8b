/*
 * Builds the whole track record from one snapshot of its files and digests the files that decide
 * the ride as it goes. LoadTrack hashes the ground files, loads the terrain, whose extent bounds
 * the timing check, then the timing, billboards, statues and lighting. It feeds timing_gates,
 * statues and the models into the digest in the same order that track_files_hash uses.
 */
#include "track/track_load.h"

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#include "core/messages.h"
#include "core/ripemd160.h"
#include "core/run_settings.h"
#include "data/data_file.h"
#include "data/image_write.h"
#include "data/texture_cache.h"
#include "platform/base/log.h"
#include "track/lighting.h"
#include "track/scenery.h"
#include "track/terrain.h"
#include "track/timing_gates.h"
#include "track/track.h"
#include "track/track_check.h"
#include "track/track_files.h"
#include "track/track_list.h"

namespace {

TrackLoadHooks hooks;

// Feeds a whole file (decompressed) into the digest, if it opens.
void hash_file(Ripemd160* digest, const std::string& path) {
  std::unique_ptr<DataFile, DataFileCloser> file(df_open(path.c_str(), "rb"));
  // A file that does not open adds nothing, so a missing file and an empty one hash alike.
  if (!file) return;
  char buffer[16384];
  for (int got; (got = df_read(file.get(), buffer, sizeof buffer)) > 0;) digest->update(buffer, static_cast<size_t>(got));
}

void hash_statue_models(Ripemd160* digest) {
  // Each distinct model file is hashed once, in the order of its first statue; the stored pointers
  // hold because the statues are not changed during the loop.
  std::vector<const std::string*> hashed;
  for (const Statue& s : track().scenery.statues) {
    bool seen = false;
    for (const std::string* name : hashed) seen = seen || *name == s.model_file;
    if (seen) continue;
    hashed.push_back(&s.model_file);
    hash_file(digest, s.model_file);
  }
}

// The timing as the track keeps it; what the file broke of the rules of a
// loadable track is corrected and reported.
void load_timing(const TrackFiles& files) {
  TimingFile read;
  std::unique_ptr<DataFile, DataFileCloser> file(df_open(files.path("timing_gates").c_str(), "rb"));
  // Without a timing_gates file `read` stays empty, which loadable_timing turns into a track with
  // no gates and no faults.
  if (file) read = read_timing_gates(file.get());
  std::vector<TimingFault> faults;
  // The field is the terrain's extent, so the terrain must be loaded before this runs.
  track().timing = loadable_timing(read, track().terrain.extent, &faults);
  for (const TimingFault& c : faults)
    post_message("Track '%.100s': %s - %s", track().name.c_str(), c.fault.c_str(), c.action.c_str());
  const TrackTiming& timing = track().timing;
  if (run_settings.debug_level > 0 && !timing.gates.empty())
    voxa_log("Found %d timing gates, first lap has %d gates, normal lap has %d\n", static_cast<int>(timing.gates.size()),
             timing.first_lap_count, timing.normal_lap_count);
  // Runs after the timing is stored, because the gates stand at its start positions.
  place_starting_gates();
}

// The ground's files lead the hashed ones; the gates and the statues are
// hashed as they are read.
constexpr size_t GROUND_FILES = 5;
// The first five names are hashed before the terrain loads; index 5 must be timing_gates so that
// hashing it and then statues later keeps the digest in the list's order.
static_assert(std::string_view(TRACK_HASHED_FILES[GROUND_FILES]) == "timing_gates");

}  // namespace

void set_track_load_hooks(const TrackLoadHooks& table) { hooks = table; }
const TrackLoadHooks& track_load_hooks() { return hooks; }

int LoadTrack(const std::string& name) {
  track().name = name;
  // The index of the home copy's saved set is read once: every file of
  // this load comes from the same save.
  const TrackFiles files = find_track_files(name);
  Ripemd160 digest;
  clear_scenery();
  clear_timing_gates();
  hooks.show_loading();
  for (size_t k = 0; k < GROUND_FILES; ++k) hash_file(&digest, files.path(TRACK_HASHED_FILES[k]));
  if (run_settings.debug_level > 0) voxa_log("Loading '%s'\n", files.folder.c_str());
  // A failed terrain ends the load before the hash is finished.
  if (!LoadTerrain(track().terrain, files)) {
    track().name.clear();
    return 0;
  }
  log_texture_memory("after hf creation");
  hash_file(&digest, files.path("timing_gates"));
  load_timing(files);
  // The marks are taken after these billboards and ReadFlaggers, so the track's own billboards and
  // statues, read next, begin at them.
  for (int k = 0; k < ROOST_BILLBOARDS; ++k) CreateBillboard(0.0f, 0.0f, 0.0f, 1.0f, 1.0f, nullptr);
  ReadFlaggers(files);
  log_texture_memory("after flagger creation");
  track().scenery.first_track_billboard = static_cast<int>(track().scenery.billboards.size());
  track().scenery.first_track_statue = static_cast<int>(track().scenery.statues.size());
  ReadBillboards(files);
  log_texture_memory("after billboard creation");
  hash_file(&digest, files.path("statues"));
  ReadStatues(files);
  log_texture_memory("after statue creation");
  ReadLighting(files);
  track().map_texture = LoadTexture(files.path("map.png").c_str());
  rebuild_scenery_buckets();
  if (run_settings.editor) hooks.editor_prepare();
  hash_statue_models(&digest);
  track().hash = digest.finish();
  return 1;
}

void UnloadTrack() {
  voxa_log("Deallocating track\n");
  if (run_settings.editor) hooks.editor_release();
  clear_timing_gates();
  clear_scenery();
  release_lighting();
  ReleaseTerrain(track().terrain);
  // The rest of the record goes too; only the fog colour carries over to
  // the next track.
  Track& t = track();
  t.name.clear();
  t.hash = {};
  t.map_texture = 0;
  voxa_log("Finished deallocating track\n");
}

std::array<uint8_t, 20> track_files_hash(const std::string& name) {
  const TrackFiles files = find_track_files(name);
  Ripemd160 digest;
  // Hashes the same list in one pass; the statue models come from the loaded track's statues, not
  // from `name`'s statues file.
  for (const char* file : TRACK_HASHED_FILES) hash_file(&digest, files.path(file));
  hash_statue_models(&digest);
  return digest.finish();
}

bool save_track_info() {
  const std::string& dir = track().name;
  if (dir.empty() || track().terrain.heights.empty()) return false;
  std::string title = dir;
  // The title is the track list's entry for this directory, or the directory itself when the list
  // has none.
  for (size_t k = 0; k < track_list.dirs.size() && k < track_list.titles.size(); ++k)
    if (track_list.dirs[k] == dir) {
      title = track_list.titles[k];
      break;
    }
  std::string text = "dir=" + dir + "\nlongname=" + title + "\nfirstlap=" + std::to_string(track().timing.first_lap_count) +
                     "\nnormallap=" + std::to_string(track().timing.normal_lap_count) + "\nhash=" + Ripemd160::hex(track().hash) + "\n";
  if (!write_data_file("@" + dir + ".trackinfo", text)) {
    post_message("Can't write %.900s.trackinfo", dir.c_str());
    return false;
  }
  post_message("Track info saved to %.900s.trackinfo", dir.c_str());
  return true;
}
