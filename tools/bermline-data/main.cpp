// bermline-data writes, checks and pictures the default game data:
//   bermline-data OUT                 write the complete data into OUT, training every racing line
//   bermline-data --without-lines OUT the same without racing lines (any there go)
//   bermline-data --shipped-lines DIR --sources FILE [--no-training | --ship] OUT
//                                     the complete data with the racing lines shipped in DIR
//                                     where they are current; the stale ones are trained
//                                     (or taken from the lines cache), with --no-training
//                                     copied as they are, with --ship also written into DIR
//   bermline-data --check DIR         load everything in DIR with the game's loaders
//   bermline-data --preview DIR OUT   write pictures of DIR's tracks and art into OUT
//   bermline-data --lines DIR         train the racing lines of DIR's tracks again
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "check/data_check.h"
#include "check/data_preview.h"
#include "data_kit.h"

namespace {

std::string as_folder(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

int usage() {
  std::fprintf(stderr,
               "usage: bermline-data OUT\n"
               "       bermline-data --without-lines OUT\n"
               "       bermline-data --shipped-lines DIR --sources FILE [--no-training | --ship] OUT\n"
               "       bermline-data --check DIR\n"
               "       bermline-data --preview DIR OUT\n"
               "       bermline-data --lines DIR\n");
  return 2;
}

// Runs one step of writing the data and says when it is done: each takes
// seconds.
bool step(const char* what, bool (*write)(const std::string&), const std::string& root) {
  std::printf("bermline-data: writing the %s\n", what);
  std::fflush(stdout);
  const auto began = std::chrono::steady_clock::now();
  const bool ok = write(root);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  std::printf("bermline-data: the %s %s (%.1f s)\n", what, ok ? "are written" : "FAILED", seconds);
  std::fflush(stdout);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--check") == 0) {
    std::string report;
    bool ok = check::check_data_folder(as_folder(argv[2]), &report);
    std::fputs(report.c_str(), stdout);
    return ok ? 0 : 1;
  }
  if (argc == 3 && std::strcmp(argv[1], "--lines") == 0) return write_racing_lines(as_folder(argv[2]), {}) ? 0 : 1;
  if (argc == 4 && std::strcmp(argv[1], "--preview") == 0)
    return check::write_previews(as_folder(argv[2]), as_folder(argv[3])) ? 0 : 1;

  bool lines = true;
  LinesOptions options;
  for (int k = 1; k < argc - 1; ++k) {
    if (std::strcmp(argv[k], "--without-lines") == 0)
      lines = false;
    else if (std::strcmp(argv[k], "--no-training") == 0)
      options.train = false;
    else if (std::strcmp(argv[k], "--ship") == 0)
      options.ship = true;
    else if (std::strcmp(argv[k], "--shipped-lines") == 0 && k + 2 < argc)
      options.shipped = as_folder(argv[++k]);
    else if (std::strcmp(argv[k], "--sources") == 0 && k + 2 < argc)
      options.sources = argv[++k];
    else
      return usage();
  }
  const bool shipped_options = !options.train || options.ship || !options.sources.empty();
  if (argc < 2 || argv[argc - 1][0] == '-' || options.shipped.empty() != options.sources.empty() ||
      (!options.train && options.ship) || (shipped_options && (options.shipped.empty() || !lines)))
    return usage();
  const std::string root = as_folder(argv[argc - 1]);
  bool ok = write_identity_archive(root) && step("tracks", write_tracks, root) && step("bikes, riders and art", write_art, root);
  if (ok && lines) ok = write_racing_lines(root, options);
  if (ok && !lines) remove_racing_lines(root);  // left from an earlier build
  return ok ? 0 : 1;
}
