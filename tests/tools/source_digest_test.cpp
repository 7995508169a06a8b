// Sources digested by what the compiler is given: layout and comments do
// not count, every change to the tokens does, and an include stands for
// the content of the file it names wherever that file lies.
#include <gtest/gtest.h>

#include <filesystem>

#include "shipping/source_digest.h"
#include "testkit.h"

namespace {

namespace fs = std::filesystem;

// Every include resolves to the empty string, so only the text given is normalised.
std::string normal(const std::string& text) {
  return lines::normalise_source(text, [](const std::string&, bool) { return std::string(); });
}

struct Pair {
  const char* a;
  const char* b;
};

// Each pair differs only in spacing, line breaks, comments or line continuations, and the two must
// normalise the same.
TEST(SourceDigest, LayoutAndCommentsDoNotCount) {
  const Pair same[] = {
      {"int f() { return 1; }", "int f() {  // one\n  return 1; /* the first */\n}\n"},
      {"call(a, b);", "call(a,\n     b);"},
      {"int x = 1;\n\n\nint y;", "int x = 1;   \n\t int y;  "},
      {"#include <vector>\nint a;", "#include  <vector>  // lists\n\nint a;"},
      {"#define A 1 + 2\nint a = A;", "#define A 1 \\\n  + 2\nint a = A;"},
      {"int n = 1'000'000;", "int n = 1'000'000;  // can't stop a comment"},
      {"/* #define A 2 */ int a;", "int a;"},
      {"  #if X\nint a;\n#endif", "#if X\n  int a;\n  #endif"},
  };
  // On failure both sources are printed, separated by a rule.
  for (const Pair& p : same) EXPECT_EQ(normal(p.a), normal(p.b)) << p.a << "\n---\n" << p.b;
}

// Each pair differs in a token or where a token ends: "+ +" against "++", spacing or "//" inside a
// literal, a space before a macro's parenthesis, a directive's ending newline, a digit separator.
// Each pair must normalise differently.
TEST(SourceDigest, EveryTokenCounts) {
  const Pair different[] = {
      {"x = a + +b;", "x = a ++b;"},
      {"x = 1;", "x = 2;"},
      {"s = \"a  b\";", "s = \"a b\";"},
      {"s = \"// kept\";", "s = \"\";"},
      {"c = ' ';", "c = '\\t';"},
      {"#define F(x) x", "#define F (x) x"},
      {"#define A 1\nint b;", "#define A 1 int b;"},
      {"s = R\"(a  // b)\";", "s = R\"(a)\";"},
      {"#include \"one.h\"", "#include \"two.h\""},
      {"#include <one.h>", "#include \"one.h\""},
      {"int n = 1'0;", "int n = 10;"},
  };
  for (const Pair& p : different) EXPECT_NE(normal(p.a), normal(p.b)) << p.a << "\n---\n" << p.b;
}

// A little source tree: src/ is the include folder.
struct Tree {
  std::string root = testkit::scratch_dir("tree");
  void write(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(root + path).parent_path());
    testkit::write_file(root + path, text);
  }
  // A new SourceDigests is built on every call, so no result carries over between writes.
  std::string digest(const std::string& path) { return lines::SourceDigests(root, {"src/"}).digest(path); }
};

TEST(SourceDigests, AnIncludeStandsForTheContentOfItsFile) {
  Tree tree;
  tree.write("src/physics/grip.h", "#pragma once\nconstexpr double GRIP = 1.2;\n");
  tree.write("src/race/tick.cpp", "#include \"physics/grip.h\"\ndouble g() { return GRIP; }\n");
  const std::string first = tree.digest("src/race/tick.cpp");
  // A digest is 40 characters long.
  ASSERT_EQ(first.size(), 40u);

  tree.write("src/physics/grip.h", "#pragma once\n// Tyre grip.\nconstexpr double GRIP =\n    1.2;\n");
  EXPECT_EQ(tree.digest("src/race/tick.cpp"), first) << "a comment in the header";

  // Moved to another folder, its includer mended: the same code.
  fs::create_directories(tree.root + "src/core");
  fs::rename(tree.root + "src/physics/grip.h", tree.root + "src/core/grip.h");
  tree.write("src/race/tick.cpp", "#include \"core/grip.h\"\ndouble g() { return GRIP; }\n");
  // After the move the include names another path, but the file it reaches holds the same tokens,
  // so the digest is unchanged.
  EXPECT_EQ(tree.digest("src/race/tick.cpp"), first) << "the header moved";

  tree.write("src/core/grip.h", "#pragma once\nconstexpr double GRIP = 1.3;\n");
  EXPECT_NE(tree.digest("src/race/tick.cpp"), first) << "a figure in the header";
}

// A quoted include is found beside its includer before the include folder, so only
// src/race/rules.h counts: changing src/rules.h leaves the digest alone.
TEST(SourceDigests, QuotedIncludesLookBesideTheIncluderFirst) {
  Tree tree;
  tree.write("src/race/tick.cpp", "#include \"rules.h\"\n");
  tree.write("src/race/rules.h", "int beside;\n");
  tree.write("src/rules.h", "int in_the_include_folder;\n");
  const std::string beside = tree.digest("src/race/tick.cpp");
  tree.write("src/rules.h", "int changed;\n");
  EXPECT_EQ(tree.digest("src/race/tick.cpp"), beside);
  tree.write("src/race/rules.h", "int changed;\n");
  EXPECT_NE(tree.digest("src/race/tick.cpp"), beside);
}

// Two headers that include each other still give a 40-character digest, and a file that does not
// exist gives the empty string.
TEST(SourceDigests, CyclesAndMissingFilesEnd) {
  Tree tree;
  tree.write("src/a.h", "#include \"b.h\"\nint a;\n");
  tree.write("src/b.h", "#include \"a.h\"\nint b;\n");
  EXPECT_EQ(tree.digest("src/a.h").size(), 40u);
  EXPECT_EQ(tree.digest("src/none.cpp"), "");
}

}  // namespace
