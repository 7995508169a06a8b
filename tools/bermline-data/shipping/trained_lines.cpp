// The data kit's step that puts the racing lines into the game data: the
// shipped lines where they are current, the others from the lines cache
// or trained, one process per track and skill (the race is one global
// session; each training starts from no lines, so the lines are the same
// whichever process trains them), at most one per core, each reported as
// it is done and the running ones every little while.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "core/settings.h"
#include "data/data_dirs.h"
#include "data_kit.h"
#include "lines/line_training.h"
#include "race/race_hooks.h"
#include "shipping/file_bytes.h"
#include "shipping/lines_cache.h"
#include "shipping/shipped_lines.h"
#include "track/track_list.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double STATUS_SECONDS = 20;  // between reports of the trainings running

double seconds_since(Clock::time_point then) { return std::chrono::duration<double>(Clock::now() - then).count(); }

// The bytes of a file, "" when it cannot be read.
std::string file_bytes(const std::string& path) {
  std::string bytes;
  return lines::read_whole_file(path, &bytes) ? bytes : "";
}

struct TrainingJob {
  std::string track;
  int skill = 0;
  std::string cache_key;  // "" when the lines are not kept in the cache
  pid_t process = 0;
  Clock::time_point began;
  std::string name() const { return track + " " + lines_file_name(skill); }
};

// Trains one track's lines of one skill into `root`, telling the stage it
// is at through a file in the scratch folder; the exit status of its process.
int train_track_skill(const std::string& root, const TrainingJob& job, const std::string& scratch) {
  const std::string name = job.track + "-" + lines_file_name(job.skill);
  const std::string stage_file = scratch + name + ".stage";
  lines::TrainingReport report;
  report.progress = [&](const std::string& stage) { std::ofstream(stage_file, std::ios::trunc) << stage; };
  const std::string text = lines::train_lines_in_process(root, scratch + name + "/", job.track, job.skill, &report);
  const bool ok = !text.empty() && write_kit_file(root, job.track + "/" + lines_file_name(job.skill), text);
  std::printf("bermline-data: %s: %d lines (%d tested) from %d coach rides (%d places finished); robots finished %d of %d in "
              "%d races; predicted lap %.1f s; %.0f s simulated\n",
              job.name().c_str(), report.lines, report.tested_lines, report.coach_rides, report.coach_finishes,
              report.robot_finishes, report.robot_starts, report.robot_races, report.predicted_lap, report.simulated_seconds);
  std::fflush(stdout);
  return ok ? 0 : 1;
}

// Runs the trainings, at most one per core, the longest (expert) first so
// that no core waits long at the end.
bool train(const std::string& root, const std::string& scratch, std::vector<TrainingJob> jobs) {
  std::stable_sort(jobs.begin(), jobs.end(), [](const TrainingJob& a, const TrainingJob& b) { return a.skill > b.skill; });
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  const auto began = Clock::now();
  std::printf("bermline-data: training %zu racing lines files, %zu at a time (minutes each)\n", jobs.size(),
              std::min(cores, jobs.size()));
  std::fflush(stdout);
  bool ok = true;
  size_t next = 0, running = 0, done = 0;
  auto last_status = Clock::now();
  while (ok ? next < jobs.size() || running > 0 : running > 0) {
    if (ok && next < jobs.size() && running < cores) {
      TrainingJob& job = jobs[next++];
      job.began = Clock::now();
      job.process = fork();
      if (job.process == 0) _exit(train_track_skill(root, job, scratch));
      ok = job.process > 0;
      running += ok;
      continue;
    }
    int status = 0;
    const pid_t ended = waitpid(-1, &status, WNOHANG);
    if (ended < 0) break;
    if (ended == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      if (seconds_since(last_status) < STATUS_SECONDS) continue;
      last_status = Clock::now();
      std::string text;
      for (const TrainingJob& job : jobs)
        if (job.process > 0)
          text += ", " + job.name() + " " + file_bytes(scratch + job.track + "-" + lines_file_name(job.skill) + ".stage") + " (" +
                  std::to_string(static_cast<int>(seconds_since(job.began))) + " s)";
      std::printf("bermline-data: training racing lines, %zu of %zu done after %.0f s%s\n", done, jobs.size(),
                  seconds_since(began), text.c_str());
      std::fflush(stdout);
      continue;
    }
    --running;
    ++done;
    const bool trained = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    ok = ok && trained;
    for (TrainingJob& job : jobs) {
      if (job.process != ended) continue;
      job.process = 0;
      if (trained) lines::keep_cached_lines(lines::lines_cache_root(), job.cache_key,
                                            file_bytes(root + job.track + "/" + lines_file_name(job.skill)));
      std::printf("bermline-data: racing lines %zu of %zu trained (%s in %.0f s, %.0f s so far)%s\n", done, jobs.size(),
                  job.name().c_str(), seconds_since(job.began), seconds_since(began), trained ? "" : ": FAILED");
    }
    std::fflush(stdout);
  }
  if (!ok) std::fprintf(stderr, "bermline-data: training the racing lines failed\n");
  return ok;
}

// The tracks of the data folder `root`, as the game lists them.
std::vector<std::string> data_tracks(const std::string& root, const std::string& scratch) {
  setenv("BL_HOME", root.c_str(), 1);
  setenv("BL_USER_HOME", scratch.c_str(), 1);
  reset_data_layer();
  reset_settings();
  std::vector<std::string> tracks;
  if (build_track_list()) tracks = track_list.dirs;
  return tracks;
}

// Every track and skill trained, nothing kept.
std::vector<TrainingJob> every_line_file(const std::vector<std::string>& tracks) {
  std::vector<TrainingJob> jobs;
  for (const std::string& track : tracks)
    for (int skill = 0; skill < lines::SKILLS; ++skill) jobs.push_back({track, skill, "", 0, {}});
  return jobs;
}

// Puts the shipped lines that are current into `root`, and those that
// are not from the cache or (without training) as they are; the ones
// still missing are returned to be trained.
bool lines_from_shipped(const std::string& root, const std::string& scratch, const std::vector<std::string>& tracks,
                        const LinesOptions& options, std::vector<TrainingJob>* jobs) {
  lines::TrainerSources sources;
  lines::ShippedLines shipped;
  std::string error;
  if (!lines::read_trainer_sources(options.sources, &sources, &error)) {
    std::fprintf(stderr, "bermline-data: %s\n", error.c_str());
    return false;
  }
  if (!lines::read_shipped_lines(options.shipped, &shipped, &error))
    std::fprintf(stderr, "bermline-data: %s: every racing lines file counts as stale\n", error.c_str());
  const lines::LineInputs now = lines::current_line_inputs(sources, root, tracks);
  const std::vector<lines::LinesState> states = lines::check_shipped_lines(options.shipped, shipped, now, tracks);
  const std::string cache = lines::lines_cache_root();
  size_t current = 0, cached = 0, as_shipped = 0;
  std::vector<std::string> trained_here;
  for (const lines::LinesState& state : states) {
    const std::string name = state.track + "/" + lines_file_name(state.skill);
    const std::string key = lines::lines_cache_key(state.inputs, sources.toolchain);
    std::string bytes;
    if (state.current) {
      bytes = file_bytes(options.shipped + name);
      ++current;
    } else if (!options.train) {
      bytes = file_bytes(options.shipped + name);
      as_shipped += !bytes.empty();
    } else if (!(bytes = lines::cached_lines(cache, key)).empty()) {
      ++cached;
      trained_here.push_back(name);
    } else {
      jobs->push_back({state.track, state.skill, key, 0, {}});
      trained_here.push_back(name);
    }
    if (!bytes.empty() && !write_kit_file(root, name, bytes)) return false;
  }
  std::printf("bermline-data: racing lines: %zu of %zu shipped and current", current, states.size());
  if (cached) std::printf(", %zu trained before (from %s)", cached, cache.c_str());
  if (as_shipped) std::printf(", %zu stale ones as they are (not trained: BL_TRAIN_LINES is off)", as_shipped);
  if (!jobs->empty()) std::printf(", %zu to train", jobs->size());
  std::printf("\n%s", lines::stale_lines_report(states).c_str());
  std::fflush(stdout);
  if (!options.ship) return true;
  // The retrain command: what was trained here is shipped, once all of it is.
  if (!jobs->empty() && !train(root, scratch, std::move(*jobs))) return false;
  jobs->clear();
  if (!lines::write_shipped_lines(options.shipped, root, tracks, now, shipped, trained_here, sources.toolchain)) {
    std::fprintf(stderr, "bermline-data: can't write the racing lines into %s\n", options.shipped.c_str());
    return false;
  }
  std::printf("bermline-data: %zu racing lines files trained again into %s\n", trained_here.size(), options.shipped.c_str());
  return true;
}

}  // namespace

bool write_racing_lines(const std::string& root, const LinesOptions& options) {
  char pattern[] = "/tmp/bermline-lines-XXXXXX";
  if (!mkdtemp(pattern)) {
    std::fprintf(stderr, "bermline-data: no scratch folder for training lines\n");
    return false;
  }
  const std::string scratch = std::string(pattern) + "/";
  const std::vector<std::string> tracks = data_tracks(root, scratch);
  bool ok = !tracks.empty();
  if (!ok) std::fprintf(stderr, "bermline-data: no tracks to train lines for\n");
  std::vector<TrainingJob> jobs;
  if (ok && options.shipped.empty())
    jobs = every_line_file(tracks);
  else if (ok)
    ok = lines_from_shipped(root, scratch, tracks, options, &jobs);
  if (ok && !jobs.empty()) ok = train(root, scratch, std::move(jobs));
  std::error_code ignored;
  fs::remove_all(scratch, ignored);
  return ok;
}

void remove_racing_lines(const std::string& root) {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(root, error))
    if (entry.is_directory(error))
      for (int skill = 0; skill < lines::SKILLS; ++skill) fs::remove(entry.path() / lines_file_name(skill), error);
}
