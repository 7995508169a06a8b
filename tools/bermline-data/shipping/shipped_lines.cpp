/*
 * Keeps the trained-from record of the shipped racing lines folder and decides which lines files
 * are still current. read_shipped_lines parses the record's rows into ShippedLines, and
 * trained_from_text writes the same row forms back. check_shipped_lines holds each track and skill
 * against the current inputs and gives a LinesState for each. stale_lines_report groups the stale
 * ones, and write_shipped_lines copies newly trained files in and rewrites the record last.
 * Staleness is decided only by comparing inputs digests; the diffing helpers only explain why a
 * file is stale.
 */
#include "shipping/shipped_lines.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "data/safe_write.h"
#include "platform/base/paths.h"
#include "race/race_hooks.h"
#include "shipping/file_bytes.h"

namespace lines {

namespace {

namespace fs = std::filesystem;

constexpr size_t NAMES_SHOWN = 6;  // changed inputs named in a report, the rest counted

// The inverse of lines_file_name over skills 0 to SKILLS-1; any other name gives -1, which
// read_shipped_lines rejects.
int skill_of(const std::string& file) {
  for (int skill = 0; skill < SKILLS; ++skill)
    if (file == lines_file_name(skill)) return skill;
  return -1;
}

bool is_digest(const std::string& text) {
  return text == "absent" || (text.size() == 40 && text.find_first_not_of("0123456789abcdef") == std::string::npos);
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  // With 8 names, the first 6 are listed, followed by " and 2 more"; with 6 or fewer, all are
  // listed.
  for (size_t k = 0; k < names.size() && k < NAMES_SHOWN; ++k) text += (k ? ", " : "") + names[k];
  if (names.size() > NAMES_SHOWN) text += " and " + std::to_string(names.size() - NAMES_SHOWN) + " more";
  return text;
}

// Names whose content differs between two lists of inputs matched by name.
std::vector<std::string> changed_by_name(const std::vector<InputEntry>& before, const std::vector<InputEntry>& now) {
  // A duplicate name keeps its last digest. A name that is new, has another digest, or is gone
  // from `now` is named; the set sorts the names and drops repeats.
  std::map<std::string, std::string> old_digests, new_digests;
  for (const InputEntry& entry : before) old_digests[entry.name] = entry.digest;
  for (const InputEntry& entry : now) new_digests[entry.name] = entry.digest;
  std::set<std::string> names;
  for (const auto& [name, digest] : new_digests)
    if (auto old = old_digests.find(name); old == old_digests.end() || old->second != digest) names.insert(name);
  for (const auto& [name, digest] : old_digests)
    if (!new_digests.count(name)) names.insert(name);
  return {names.begin(), names.end()};
}

// Sources are matched by content, so a file moved elsewhere is no change; a
// changed file is named by where it is now or, when gone, where it was.
std::vector<std::string> changed_sources(const std::vector<InputEntry>& before, const std::vector<InputEntry>& now) {
  // Only count() presence is used, so a digest found twice before and once now is no change; only
  // digests missing on one side are named.
  std::multiset<std::string> old_digests, new_digests;
  for (const InputEntry& entry : before) old_digests.insert(entry.digest);
  for (const InputEntry& entry : now) new_digests.insert(entry.digest);
  std::set<std::string> names;
  for (const InputEntry& entry : now)
    if (!old_digests.count(entry.digest)) names.insert(entry.name);
  for (const InputEntry& entry : before)
    if (!new_digests.count(entry.digest)) names.insert(entry.name);
  return {names.begin(), names.end()};
}

std::string what_changed(const ShippedLines& shipped, const LineInputs& now, const std::string& track) {
  std::vector<std::string> parts;
  // The changed files themselves where they are recorded, else the
  // translation units that include them.
  std::vector<std::string> code;
  // The translation units' digests are compared when no file rows are recorded or when those rows
  // show no difference.
  if (!shipped.inputs.files.empty()) code = changed_sources(shipped.inputs.files, now.files);
  if (code.empty()) code = changed_sources(shipped.inputs.code, now.code);
  if (!code.empty()) parts.push_back("the trainer's code changed (" + joined(code) + ")");
  if (auto shapes = changed_by_name(shipped.inputs.shapes, now.shapes); !shapes.empty())
    parts.push_back("the shapes changed (" + joined(shapes) + ")");
  // A track missing on either side compares as an empty list, so every file on the other side is
  // named.
  const auto before = shipped.inputs.tracks.find(track);
  const auto after = now.tracks.find(track);
  if (auto files = changed_by_name(before == shipped.inputs.tracks.end() ? std::vector<InputEntry>{} : before->second,
                                   after == now.tracks.end() ? std::vector<InputEntry>{} : after->second);
      !files.empty())
    parts.push_back("the track changed (" + joined(files) + ")");
  // Reached when the stored inputs digest differs although every recorded input matches the
  // current ones.
  if (parts.empty()) return std::string(TRAINED_FROM) + " does not describe what they were trained from (edited by hand?)";
  std::string text;
  for (size_t k = 0; k < parts.size(); ++k) text += (k ? "; " : "") + parts[k];
  return text;
}

}  // namespace

bool read_shipped_lines(const std::string& folder, ShippedLines* shipped, std::string* error) {
  *shipped = ShippedLines{};
  const std::string path = folder + TRAINED_FROM;
  std::string text;
  // No record is not an error: check_shipped_lines then finds no row for any file and reports each
  // one as "never trained".
  if (!fs::exists(path)) return true;
  if (!read_whole_file(path, &text)) {
    *error = "can't read " + path;
    return false;
  }
  std::istringstream rows(text);
  int number = 0;
  for (std::string row; std::getline(rows, row);) {
    ++number;
    // Blank rows and comment rows like the header trained_from_text writes are skipped, but they
    // are still counted, so an error names the file's real line.
    if (row.empty() || row[0] == '#') continue;
    std::istringstream words(row);
    std::string kind, a, b, c, d;
    words >> kind >> a >> b;
    bool ok = false;
    if (kind == "code" || kind == "file" || kind == "shape") {
      // Exactly a digest and a name; a third word fails the row.
      ok = is_digest(a) && !b.empty() && !(words >> c);
      (kind == "code" ? shipped->inputs.code : kind == "file" ? shipped->inputs.files : shipped->inputs.shapes).push_back({a, b});
    } else if (kind == "track") {
      ok = (words >> c) && is_digest(b) && c.rfind(a + "/", 0) == 0;
      shipped->inputs.tracks[a].push_back({b, c});
    } else if (kind == "lines") {
      // A lines row is "lines <track> <skill file> <inputs digest> <bytes digest> <toolchain>". An
      // unknown skill file gives -1 and fails the row.
      ShippedFile file{a, skill_of(b), "", "", ""};
      ok = (words >> c >> d) && file.skill >= 0 && is_digest(c) && is_digest(d);
      file.inputs = c, file.bytes = d;
      // The toolchain is the rest of the row, so it may contain spaces.
      std::getline(words >> std::ws, file.toolchain);
      shipped->files.push_back(file);
    }
    // An unknown kind also leaves ok false, so any row outside these forms rejects the whole
    // record.
    if (!ok) {
      *error = path + ":" + std::to_string(number) + ": not a line of what racing lines were trained from";
      *shipped = ShippedLines{};
      return false;
    }
  }
  return true;
}

std::string trained_from_text(const ShippedLines& shipped) {
  std::string text =
      "# The racing lines in this folder and what they were trained from: the\n"
      "# trainer's translation units by content (\"code\"; \"file\" rows name each\n"
      "# source by its own text, to tell what changed), the shapes and each\n"
      "# track's riding files.\n"
      "# Written by " + std::string(RETRAIN_COMMAND) + "; the build copies a lines file\n"
      "# into the game data while its inputs are unchanged, and trains it again\n"
      "# otherwise.\n";
  // Each kind is written in its stored order and tracks in map order, all in the row forms
  // read_shipped_lines parses.
  for (const InputEntry& entry : shipped.inputs.code) text += "code " + entry.digest + " " + entry.name + "\n";
  for (const InputEntry& entry : shipped.inputs.files) text += "file " + entry.digest + " " + entry.name + "\n";
  for (const InputEntry& entry : shipped.inputs.shapes) text += "shape " + entry.digest + " " + entry.name + "\n";
  for (const auto& [track, files] : shipped.inputs.tracks)
    for (const InputEntry& entry : files) text += "track " + track + " " + entry.digest + " " + entry.name + "\n";
  for (const ShippedFile& file : shipped.files)
    text += "lines " + file.track + " " + lines_file_name(file.skill) + " " + file.inputs + " " + file.bytes + " " +
            file.toolchain + "\n";
  return text;
}

std::vector<LinesState> check_shipped_lines(const std::string& folder, const ShippedLines& shipped,
                                            const LineInputs& now, const std::vector<std::string>& tracks) {
  std::vector<LinesState> states;
  for (const std::string& track : tracks)
    for (int skill = 0; skill < SKILLS; ++skill) {
      // The current digest is kept in every state, stale or not, as the digest the lines would
      // have to be trained from.
      LinesState state{track, skill, inputs_digest(now, track, skill), false, ""};
      const auto file = std::find_if(shipped.files.begin(), shipped.files.end(), [&](const ShippedFile& f) {
        return f.track == track && f.skill == skill;
      });
      std::string bytes;
      // Checks run in order: no recorded row, no file on disk, bytes whose digest differs from the
      // record, then a changed inputs digest; only a file that passes all four is current.
      if (file == shipped.files.end())
        state.why = "never trained";
      else if (!read_whole_file(folder + track + "/" + lines_file_name(skill), &bytes))
        state.why = "the file is missing";
      else if (hex_digest(bytes) != file->bytes)
        state.why = "the file is not the one trained";
      else if (file->inputs != state.inputs)
        state.why = what_changed(shipped, now, track);
      else
        state.current = true;
      states.push_back(state);
    }
  return states;
}

std::string stale_lines_report(const std::vector<LinesState>& states) {
  // One row per track and reason, naming its skills.
  std::vector<std::pair<std::string, std::string>> rows;  // (track: reason, skills)
  for (const LinesState& state : states) {
    if (state.current) continue;
    // The first tab splits the key back into track and reason below, so a track name must hold no
    // tab.
    const std::string key = state.track + "\t" + state.why;
    auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.first == key; });
    // Rows keep the order in which they first appear. For example, track "a" stale for skills 0
    // and 2 with the same reason gives one row listing both skill files.
    if (row == rows.end()) row = rows.insert(rows.end(), {key, ""});
    row->second += (row->second.empty() ? "" : ", ") + std::string(lines_file_name(state.skill));
  }
  if (rows.empty()) return "";
  std::string text = "These racing lines in data/lines are stale:\n";
  for (const auto& [key, skills] : rows) {
    const size_t tab = key.find('\t');
    text += "  " + key.substr(0, tab) + " " + skills + ": " + key.substr(tab + 1) + "\n";
  }
  text += "Run " + std::string(RETRAIN_COMMAND) + " to train them again into data/lines, then commit data/lines.\n";
  return text;
}

bool write_shipped_lines(const std::string& folder, const std::string& trained, const std::vector<std::string>& tracks,
                         const LineInputs& now, const ShippedLines& before, const std::vector<std::string>& retrained,
                         const std::string& toolchain) {
  // Built from nothing: the code, file and shape rows always take the current inputs, whatever
  // `before` held.
  ShippedLines shipped;
  shipped.inputs.code = now.code;
  shipped.inputs.files = now.files;
  shipped.inputs.shapes = now.shapes;
  for (const std::string& track : tracks)
    for (int skill = 0; skill < SKILLS; ++skill) {
      const std::string name = track + "/" + lines_file_name(skill);
      std::string bytes, there;
      // A missing or empty trained file returns false before trained-from is rewritten, so files
      // already copied are described by no record and count as stale.
      if (!read_whole_file(trained + name, &bytes) || bytes.empty()) return false;
      // A file already in place with the same bytes is not written again; otherwise its track
      // folder is made and the file is written with write_file_safely.
      if (!(read_whole_file(folder + name, &there) && there == bytes) &&
          !(make_folders(folder + track) && write_file_safely(folder + name, bytes)))
        return false;
      ShippedFile file{track, skill, inputs_digest(now, track, skill), hex_digest(bytes), toolchain};
      const bool trained_now = std::find(retrained.begin(), retrained.end(), name) != retrained.end();
      // A file not in `retrained` whose bytes equal those recorded before keeps its old toolchain;
      // every other file gets `toolchain`.
      for (const ShippedFile& old : before.files)
        if (!trained_now && old.track == track && old.skill == skill && old.bytes == file.bytes) file.toolchain = old.toolchain;
      shipped.files.push_back(file);
    }
  // A track with no entry in now.tracks gets no track rows.
  for (const std::string& track : tracks)
    if (auto files = now.tracks.find(track); files != now.tracks.end()) shipped.inputs.tracks[track] = files->second;
  // Lines of tracks the data no longer has go.
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    const std::string track = entry.path().filename().string();
    // Plain files such as trained-from are skipped, and only folders of tracks no longer listed
    // lose their lines files.
    if (!entry.is_directory(error) || std::find(tracks.begin(), tracks.end(), track) != tracks.end()) continue;
    for (int skill = 0; skill < SKILLS; ++skill) fs::remove(entry.path() / lines_file_name(skill), error);
    fs::remove(entry.path(), error);  // only when nothing else is left in it
  }
  // Written last, so the record only describes files that were all copied.
  return write_file_safely(folder + TRAINED_FROM, trained_from_text(shipped));
}

}  // namespace lines
