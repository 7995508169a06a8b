// Digests of C++ sources by what the compiler is given, not by how the text
// is laid out: comments go, runs of blanks shrink to one space (or none
// beside a bracket, comma or semicolon), and an #include of one of our own
// files stands for that file's digest. So a comment, a reflowed line or a
// file moved to another folder (its includers mended) keeps the digest,
// while any change to the code that is compiled changes it.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace lines {

// Turns an include's name into what stands for it in the normalised text:
// the included file's digest, or "" for a file that is not ours.
using IncludeResolver = std::function<std::string(const std::string& name, bool quoted)>;

// The normalised text of one source: comments removed, blanks shrunk,
// each preprocessor directive on a line of its own, and includes of our
// own files written "#include @<digest>".
std::string normalise_source(const std::string& text, const IncludeResolver& resolve);

// Digests of the sources below one root, with their includes followed.
class SourceDigests {
 public:
  // `root` ends in "/"; `include_dirs` are relative to it and end in "/".
  SourceDigests(std::string root, std::vector<std::string> include_dirs);

  // The 40-digit digest of the file at `path` (relative to the root) and
  // of everything of ours it includes; "" when it cannot be read.
  std::string digest(const std::string& path);

  // Every file digested so far by its own text alone (its includes by
  // name): what tells which file changed.
  const std::map<std::string, std::string>& own_digests() const { return own_; }

 private:
  std::string resolve(const std::string& includer, const std::string& name, bool quoted);

  std::string root_;
  std::vector<std::string> include_dirs_;
  std::map<std::string, std::string> done_;  // path -> digest
  std::map<std::string, std::string> own_;   // path -> digest of its own text
  std::vector<std::string> open_;            // the include chain being digested
};

}  // namespace lines
