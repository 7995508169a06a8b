// The data kit's step that trains every track's racing lines: one process
// per track and skill (the race is one global session; each skill's
// training starts from no lines, so the lines are the same whichever
// process trains them), at most one per core, each writing its lines file
// into the data folder and reported as it is done.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "autopilot/autopilot.h"
#include "core/settings.h"
#include "data/data_dirs.h"
#include "data_kit.h"
#include "lines/line_training.h"
#include "lines/lines_cache.h"
#include "physics/physics_world.h"
#include "platform/base/log.h"
#include "race/race_core.h"
#include "race/race_hooks.h"
#include "race/race_session.h"
#include "track/track_list.h"

namespace {

// Trains one track's lines of one skill into `root`, in a scratch home of
// its own; the exit status of its process.
int train_track_skill(const std::string& root, const std::string& track, int skill, const std::string& scratch) {
  const std::string name = track + "-" + lines_file_name(skill);
  setenv("BL_USER_HOME", (scratch + name + "/").c_str(), 1);
  reset_data_layer();
  open_home_and_log((name + ".log").c_str());
  reset_settings();
  if (!build_track_list()) return 1;
  install_autopilot();
  set_physics_threads(1);  // a process per core already
  start_race_core();
  lines::TrainingReport report;
  const std::string text = lines::train_lines(track, skill, &report);
  const bool ok = !text.empty() && write_kit_file(root, track + "/" + lines_file_name(skill), text);
  stop_race_core();
  std::printf("bermline-data: %s %s: %d lines (%d tested) from %d coach rides (%d places finished); robots finished %d of %d in %d races; "
              "predicted lap %.1f s; %.0f s simulated\n",
              track.c_str(), lines_file_name(skill), report.lines, report.tested_lines, report.coach_rides, report.coach_finishes,
              report.robot_finishes, report.robot_starts, report.robot_races, report.predicted_lap, report.simulated_seconds);
  std::fflush(stdout);
  return ok ? 0 : 1;
}

struct TrainingJob {
  std::string track;
  int skill = 0;
  pid_t process = 0;
  std::chrono::steady_clock::time_point began;
};

std::vector<std::string> shipped_tracks(const std::string& root, const std::string& scratch) {
  setenv("BL_HOME", root.c_str(), 1);
  setenv("BL_USER_HOME", scratch.c_str(), 1);
  reset_data_layer();
  reset_settings();
  std::vector<std::string> tracks;
  if (build_track_list()) tracks = track_list.dirs;
  return tracks;
}

}  // namespace

bool write_racing_lines(const std::string& root, bool use_cache) {
  char pattern[] = "/tmp/bermline-lines-XXXXXX";
  if (!mkdtemp(pattern)) {
    std::fprintf(stderr, "bermline-data: no scratch folder for training lines\n");
    return false;
  }
  const std::string scratch = std::string(pattern) + "/";
  const std::vector<std::string> tracks = shipped_tracks(root, scratch);
  if (tracks.empty()) std::fprintf(stderr, "bermline-data: no tracks to train lines for\n");
  const std::string cache = lines::cache_folder_for_this_program();
  if (use_cache && lines::restore_cached_lines(cache, root, tracks)) {
    std::printf("bermline-data: racing lines taken from %s (trained earlier by this same program)\n", cache.c_str());
    std::fflush(stdout);
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
    return true;
  }
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  // The expert lines take longest: they go first, so that the last jobs
  // are short ones and no core waits long at the end.
  std::vector<TrainingJob> jobs;
  for (int skill = 2; skill >= 0; --skill)
    for (const std::string& track : tracks) jobs.push_back({track, skill, 0, {}});
  const auto began = std::chrono::steady_clock::now();
  auto seconds_since = [](std::chrono::steady_clock::time_point then) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - then).count();
  };
  std::printf("bermline-data: training the racing lines: %zu tracks x 3 skills, %zu at a time\n", tracks.size(),
              std::min(cores, jobs.size()));
  std::fflush(stdout);
  bool ok = !tracks.empty();
  size_t running = 0, done = 0;
  auto wait_one = [&] {
    int status = 0;
    const pid_t ended = wait(&status);
    if (ended < 0) {
      ok = false;
      running = 0;
      return;
    }
    --running;
    ++done;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ok = false;
    for (const TrainingJob& job : jobs)
      if (job.process == ended)
        std::printf("bermline-data: racing lines %zu of %zu trained (%s %s in %.0f s, %.0f s so far)%s\n", done, jobs.size(),
                    job.track.c_str(), lines_file_name(job.skill), seconds_since(job.began), seconds_since(began),
                    ok ? "" : ": FAILED");
    std::fflush(stdout);
  };
  for (TrainingJob& job : jobs) {
    if (running == cores) wait_one();
    if (!ok) break;
    job.began = std::chrono::steady_clock::now();
    job.process = fork();
    if (job.process == 0) _exit(train_track_skill(root, job.track, job.skill, scratch));
    if (job.process < 0) {
      ok = false;
      break;
    }
    ++running;
  }
  while (running > 0) wait_one();
  if (ok) lines::store_cached_lines(cache, root, tracks);
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
  if (!ok) std::fprintf(stderr, "bermline-data: training the racing lines failed\n");
  return ok;
}
