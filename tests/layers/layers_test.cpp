// The layers only look down: every source includes headers only of its own
// folder and of the libraries below that its library links, as the layer
// map the build writes says (cmake/bermline.cmake).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testkit.h"

namespace fs = std::filesystem;

namespace {

// The sources under `path` may include from `uses`.
struct LayerRule {
  std::string path;
  std::vector<std::string> uses;
};

std::vector<LayerRule> parse_layer_map(const std::string& text) {
  std::vector<LayerRule> rules;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    LayerRule rule{line.substr(0, colon), {}};
    std::istringstream folders(line.substr(colon + 1));
    for (std::string folder; folders >> folder;) rule.uses.push_back(folder);
    rules.push_back(rule);
  }
  return rules;
}

bool starts_with_folder(const std::string& path, const std::string& folder) {
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

// The rule of a source: the one with the longest path it lies in, or null.
const LayerRule* rule_of(const std::vector<LayerRule>& rules, const std::string& source) {
  const LayerRule* best = nullptr;
  for (const LayerRule& rule : rules)
    if ((starts_with_folder(source, rule.path) || source == rule.path) && (!best || rule.path.size() > best->path.size()))
      best = &rule;
  return best;
}

// The library folder (under src/) a quoted include names, or "" when it
// names none (a file beside the source, a tool's own folder).
std::string layer_of(const std::vector<LayerRule>& rules, const std::string& header) {
  std::string best;
  for (const LayerRule& rule : rules) {
    if (rule.path.rfind("src/", 0) != 0) continue;
    const std::string folder = rule.path.substr(4);
    if (starts_with_folder(header, folder) && folder.size() > best.size()) best = folder;
  }
  return best;
}

// Every quoted include under `root` that names a layer its source may not
// use, as "source:line: header".
std::vector<std::string> upward_includes(const std::string& root, const std::vector<LayerRule>& rules) {
  std::vector<std::string> found;
  for (const LayerRule& top : rules) {
    const fs::path start = fs::path(root) / top.path;
    if (!fs::exists(start)) continue;
    std::vector<fs::path> sources;
    if (fs::is_regular_file(start)) sources.push_back(start);
    else
      for (const auto& entry : fs::recursive_directory_iterator(start)) sources.push_back(entry.path());
    for (const fs::path& file : sources) {
      const std::string extension = file.extension().string();
      if (extension != ".cpp" && extension != ".h") continue;
      const std::string source = fs::relative(file, root).generic_string();
      if (rule_of(rules, source) != &top) continue;  // a nested rule of its own
      std::ifstream in(file);
      int number = 0;
      for (std::string line; std::getline(in, line);) {
        ++number;
        const size_t at = line.find("#include \"");
        if (at == std::string::npos || line.find_first_not_of(" \t") != at) continue;
        const size_t begin = at + 10, end = line.find('"', begin);
        if (end == std::string::npos) continue;
        const std::string header = line.substr(begin, end - begin);
        const std::string layer = layer_of(rules, header);
        if (layer.empty() || std::find(top.uses.begin(), top.uses.end(), layer) != top.uses.end()) continue;
        found.push_back(source + ":" + std::to_string(number) + ": " + header);
      }
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST(Layers, NoSourceIncludesALayerAboveItsOwn) {
  const std::vector<LayerRule> rules = parse_layer_map(testkit::read_file(BL_LAYER_MAP));
  ASSERT_FALSE(rules.empty());
  const std::vector<std::string> found = upward_includes(BL_SOURCE_ROOT, rules);
  EXPECT_TRUE(found.empty()) << "includes of a layer above their own:\n" << joined(found);
}

TEST(Layers, EverySourceFolderHasARule) {
  const std::vector<LayerRule> rules = parse_layer_map(testkit::read_file(BL_LAYER_MAP));
  for (const char* top : {"src", "tools"})
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(BL_SOURCE_ROOT) / top)) {
      const std::string extension = entry.path().extension().string();
      if (extension != ".cpp" && extension != ".h") continue;
      const std::string source = fs::relative(entry.path(), BL_SOURCE_ROOT).generic_string();
      EXPECT_NE(rule_of(rules, source), nullptr) << source << " is in no layer";
    }
}

// The check itself, on a small tree: which includes it reports.
TEST(Layers, TheCheckReportsExactlyTheIncludesThatLookUp) {
  const std::string root = testkit::scratch_dir("layers");
  const std::vector<LayerRule> rules = parse_layer_map(
      "src/platform/base: platform/base\n"
      "src/core: core platform/base\n"
      "src/platform: platform platform/base\n"
      "src/track: track core platform/base\n"
      "tools/kit: track core platform/base\n"
      "tools/kit/deep: platform track core platform/base\n");
  struct Case {
    const char* source;
    const char* line;
    bool reported;
  };
  const Case cases[] = {
      {"src/core/a.cpp", "#include \"core/b.h\"", false},
      {"src/core/a.cpp", "#include \"platform/base/log.h\"", false},
      {"src/core/a.cpp", "#include \"track/track.h\"", true},
      {"src/core/a.cpp", "#include \"platform/window.h\"", true},  // platform, not platform/base
      {"src/core/a.h", "  #include \"track/track.h\"", true},
      {"src/core/a.cpp", "#include <track/track.h>", false},       // not a quoted include of ours
      {"src/core/a.cpp", "// #include \"track/track.h\"", false},
      {"src/platform/base/a.cpp", "#include \"core/c.h\"", true},
      {"src/track/a.cpp", "#include \"core/c.h\"", false},
      {"src/track/a.cpp", "#include \"beside.h\"", false},         // a header in the source's own folder
      {"tools/kit/a.cpp", "#include \"kit/vec.h\"", false},        // the tool's own
      {"tools/kit/a.cpp", "#include \"platform/window.h\"", true},
      {"tools/kit/deep/a.cpp", "#include \"platform/window.h\"", false},  // its nested rule allows it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " " + c.line);
    fs::remove_all(root + "src");
    fs::remove_all(root + "tools");
    fs::create_directories(fs::path(root + c.source).parent_path());
    testkit::write_file(root + c.source, std::string("#pragma once\n") + c.line + "\n");
    const std::vector<std::string> found = upward_includes(root, rules);
    if (c.reported) {
      ASSERT_EQ(found.size(), 1u) << joined(found);
      EXPECT_EQ(found[0].rfind(std::string(c.source) + ":2: ", 0), 0u) << found[0];
    } else {
      EXPECT_TRUE(found.empty()) << joined(found);
    }
  }
}

}  // namespace
