#include "shipping/source_digest.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

#include "shipping/file_bytes.h"

namespace lines {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }
bool is_word(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
// Characters that never join a neighbour into a longer token, so the
// blanks beside them mean nothing (outside a directive, where a blank after
// a macro's name decides whether it takes arguments).
bool stands_alone(char c) {
  return c == '(' || c == ')' || c == '[' || c == ']' || c == '{' || c == '}' || c == ',' || c == ';';
}

class Normaliser {
 public:
  Normaliser(const std::string& text, const IncludeResolver& resolve) : s_(text), resolve_(resolve) {}

  std::string run() {
    size_t i = skip_splices(0);
    while (i < s_.size()) {
      const char c = s_[i];
      if (c == '\n') {
        end_of_line();
        i = after(i);
      } else if (is_blank(c)) {
        blank();
        i = after(i);
      } else if (c == '/' && at(after(i)) == '/') {
        i = after(after(i));
        while (i < s_.size() && s_[i] != '\n') i = after(i);
        blank();
      } else if (c == '/' && at(after(i)) == '*') {
        i = after(after(i));
        while (i < s_.size() && !(s_[i] == '*' && at(after(i)) == '/')) i = after(i);
        i = after(after(i));
        blank();
      } else if (c == '#' && line_start_ && !directive_) {
        i = directive(after(i));
      } else if (c == '"' && raw_prefix()) {
        i = raw_string(after(i));
      } else if (c == '"' || (c == '\'' && !(number_ && !pending_blank_))) {
        i = quoted(i, c);
      } else {
        put(c);
        i = after(i);
      }
    }
    if (directive_) out_ += '\n';
    return out_;
  }

 private:
  // Lines joined by a backslash before the break are one line.
  size_t skip_splices(size_t i) const {
    while (i < s_.size() && s_[i] == '\\') {
      if (i + 1 < s_.size() && s_[i + 1] == '\n')
        i += 2;
      else if (i + 2 < s_.size() && s_[i + 1] == '\r' && s_[i + 2] == '\n')
        i += 3;
      else
        break;
    }
    return i;
  }
  size_t after(size_t i) const { return i < s_.size() ? skip_splices(i + 1) : i; }
  char at(size_t i) const { return i < s_.size() ? s_[i] : '\0'; }

  void blank() {
    pending_blank_ = true;
    number_ = false;
  }

  void end_of_line() {
    if (directive_) {
      out_ += '\n';
      directive_ = false;
      pending_blank_ = false;
    } else {
      pending_blank_ = true;
    }
    number_ = false;
    line_start_ = true;
  }

  // One character of a token, after the blank before it where that blank
  // can matter.
  void put(char c) {
    const char before = out_.empty() ? '\n' : out_.back();
    const bool joined = !pending_blank_ && before != '\n';
    if (pending_blank_ && before != '\n' && (directive_ || !(stands_alone(before) || stands_alone(c)))) out_ += ' ';
    // A number starts with a digit (or a dot and a digit) and runs on
    // through letters, digits, dots, digit separators and exponent signs;
    // only there is a quote not the start of a character literal.
    const bool continues = joined && (is_word(before) || before == '.' || before == '\'');
    if (std::isdigit(static_cast<unsigned char>(c)))
      number_ = continues ? number_ || before == '.' : true;
    else if (is_word(c) || c == '.' || c == '\'')
      number_ = continues && number_;
    else if (!((c == '+' || c == '-') && joined && number_ && std::strchr("eEpP", before)))
      number_ = false;
    out_ += c;
    pending_blank_ = false;
    line_start_ = false;
  }

  // A string or character literal, copied as it is.
  size_t quoted(size_t i, char quote) {
    put(quote);
    size_t j = after(i);
    while (j < s_.size() && s_[j] != quote && s_[j] != '\n') {
      if (s_[j] == '\\') {
        out_ += '\\';
        j = after(j);
        if (j >= s_.size()) break;
      }
      out_ += s_[j];
      j = after(j);
    }
    if (at(j) == quote) {
      out_ += quote;
      j = after(j);
    }
    number_ = false;
    return j;
  }

  // Whether the token just written is the prefix of a raw string.
  bool raw_prefix() const {
    if (pending_blank_) return false;
    size_t start = out_.size();
    while (start > 0 && is_word(out_[start - 1])) --start;
    const std::string word = out_.substr(start);
    return word == "R" || word == "LR" || word == "uR" || word == "UR" || word == "u8R";
  }

  // R"delimiter( ... )delimiter": copied byte for byte, splices included.
  size_t raw_string(size_t i) {
    out_ += '"';
    size_t open = s_.find('(', i);
    if (open == std::string::npos) open = s_.size();
    const std::string close = ")" + s_.substr(i, open - i) + "\"";
    size_t end = s_.find(close, open);
    end = end == std::string::npos ? s_.size() : end + close.size();
    out_.append(s_, i, end - i);
    number_ = false;
    return end;
  }

  // A directive starts on a line of its own; an include of one of our own
  // files becomes that file's digest.
  size_t directive(size_t i) {
    if (!out_.empty() && out_.back() != '\n') out_ += '\n';
    out_ += '#';
    directive_ = true;
    line_start_ = false;
    pending_blank_ = false;
    size_t j = i;
    while (j < s_.size() && is_blank(s_[j])) j = after(j);
    size_t word_end = j;
    std::string word;
    while (word_end < s_.size() && is_word(s_[word_end])) {
      word += s_[word_end];
      word_end = after(word_end);
    }
    if (word != "include") return i;
    size_t k = word_end;
    while (k < s_.size() && is_blank(s_[k])) k = after(k);
    const char open = at(k);
    if (open != '"' && open != '<') return i;
    const char close = open == '"' ? '"' : '>';
    std::string name;
    size_t m = after(k);
    while (m < s_.size() && s_[m] != close && s_[m] != '\n') {
      name += s_[m];
      m = after(m);
    }
    if (at(m) != close) return i;
    const std::string digest = resolve_(name, open == '"');
    out_ += "include ";
    out_ += digest.empty() ? std::string(1, open) + name + close : "@" + digest;
    return after(m);
  }

  const std::string& s_;
  const IncludeResolver& resolve_;
  std::string out_;
  bool pending_blank_ = false;
  bool line_start_ = true;
  bool directive_ = false;
  bool number_ = false;
};

}  // namespace

std::string normalise_source(const std::string& text, const IncludeResolver& resolve) {
  return Normaliser(text, resolve).run();
}

SourceDigests::SourceDigests(std::string root, std::vector<std::string> include_dirs)
    : root_(std::move(root)), include_dirs_(std::move(include_dirs)) {}

std::string SourceDigests::digest(const std::string& path) {
  if (auto known = done_.find(path); known != done_.end()) return known->second;
  // An include cycle: the inner include keeps its name.
  if (std::find(open_.begin(), open_.end(), path) != open_.end()) return "";
  std::string text;
  if (!std::filesystem::is_regular_file(root_ + path) || !read_whole_file(root_ + path, &text)) return "";
  own_[path] = hex_digest(normalise_source(text, [](const std::string&, bool) { return std::string(); }));
  open_.push_back(path);
  const std::string normal =
      normalise_source(text, [&](const std::string& name, bool quoted) { return resolve(path, name, quoted); });
  open_.pop_back();
  const std::string digest = hex_digest(normal);
  done_[path] = digest;
  return digest;
}

// Where the compiler finds an include: beside the includer first (for a
// quoted name), then in the include folders in order.
std::string SourceDigests::resolve(const std::string& includer, const std::string& name, bool quoted) {
  std::vector<std::string> candidates;
  if (quoted) {
    const std::string folder = std::filesystem::path(includer).parent_path().generic_string();
    candidates.push_back(folder.empty() ? name : folder + "/" + name);
  }
  for (const std::string& folder : include_dirs_) candidates.push_back(folder + name);
  for (const std::string& candidate : candidates) {
    const std::string path = std::filesystem::path(candidate).lexically_normal().generic_string();
    if (path.rfind("../", 0) == 0 || path.rfind('/', 0) == 0) continue;  // outside our tree
    std::error_code error;
    if (std::filesystem::is_regular_file(root_ + path, error)) return digest(path);
  }
  return "";
}

}  // namespace lines
