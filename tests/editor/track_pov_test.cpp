/*
 * Checks that exporting a loaded track writes a well-formed scene file. tokens_of splits the text
 * into words, numbers, strings and punctuation marks. The test first checks on the whole token
 * stream that braces balance and angle brackets never nest. It then walks the tokens to check four
 * things: the height field names a 17 x 17 16-bit PNG beside the scene, the mesh's face indices
 * stay within its vertex list, the object's matrix places the statue, and the billboard's tint
 * appears. vector_list reads the mesh's bracketed lists for that walk.
 */
#include <cctype>
#include <cstdlib>

#include "editor/editor.h"
#include "testkit.h"
#include "track/track.h"
#include "track/track_load.h"
#include "track_fixture.h"

namespace {

// A little reader of the scene language: words, numbers, strings and the
// punctuation that structures a scene.
struct Token {
  // MARK holds one character of "{}<>,;="; anything else is reported as stray but still kept as a
  // mark, so reading goes on.
  enum Kind { WORD, NUMBER, STRING, MARK } kind;
  std::string text;
};

// Strings end at the next quote and have no escapes; "//" comments run to the end of the line. On
// an unterminated string or an unreadable number it records a failure and returns the tokens read
// so far.
std::vector<Token> tokens_of(const std::string& text) {
  std::vector<Token> out;
  for (size_t k = 0; k < text.size();) {
    char c = text[k];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++k;
    } else if (c == '/' && k + 1 < text.size() && text[k + 1] == '/') {
      // With no newline left, the comment runs to the end of the text and reading stops.
      k = text.find('\n', k);
      if (k == std::string::npos) break;
    } else if (c == '"') {
      size_t end = text.find('"', k + 1);
      EXPECT_NE(end, std::string::npos) << "unterminated string";
      if (end == std::string::npos) break;
      out.push_back({Token::STRING, text.substr(k + 1, end - k - 1)});
      k = end + 1;
    } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.') {
      char* end = nullptr;
      std::strtod(text.c_str() + k, &end);
      size_t used = static_cast<size_t>(end - (text.c_str() + k));
      EXPECT_GT(used, 0u) << "bad number at " << k;
      if (used == 0) break;
      out.push_back({Token::NUMBER, text.substr(k, used)});
      k += used;
    } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '#') {
      size_t end = k + 1;
      while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_')) ++end;
      out.push_back({Token::WORD, text.substr(k, end - k)});
      k = end;
    } else {
      EXPECT_NE(std::string("{}<>,;=").find(c), std::string::npos) << "stray '" << c << "'";
      out.push_back({Token::MARK, std::string(1, c)});
      ++k;
    }
  }
  return out;
}

// The numbers of a "{ count, <a, b, c>, ... }" list starting at `k` (on the
// "{"); checks the count and returns the vectors.
std::vector<std::vector<double>> vector_list(const std::vector<Token>& t, size_t& k) {
  std::vector<std::vector<double>> vectors;
  EXPECT_EQ(t[k].text, "{");
  int count = std::atoi(t[++k].text.c_str());
  // Commas and anything else outside angle brackets are skipped.
  for (++k; k < t.size() && t[k].text != "}"; ++k) {
    if (t[k].text != "<") continue;
    std::vector<double> v;
    for (++k; t[k].text != ">"; ++k)
      if (t[k].kind == Token::NUMBER) v.push_back(std::atof(t[k].text.c_str()));
    vectors.push_back(v);
  }
  EXPECT_EQ(static_cast<int>(vectors.size()), count);
  return vectors;
}

TEST(TrackPov, SceneParsesWithMeshesBillboardsAndTheHeightPicture) {
  testkit::DataFolders folders;
  const std::string dir = folders.data + "knoll/";
  fixture::write_minimal_track(folders.data, "knoll", 3);
  // A one-triangle model and a statue of it, turned a quarter round.
  testkit::write_file(folders.data + "knoll/wedge.jm", "3 1\n0 0 0 0 1 0 0 0\n1 0 0 0 1 0 1 0\n0 2 0 0 1 0 0 1\n0 1 2\n");
  testkit::write_file(dir + "statues", "[ 10 0.5 12 ] 1.5707963 @knoll/wedge.jm @knoll/none.png null\n");
  testkit::write_file(dir + "billboards", "[ 4 0 6 ] 5 0.5 #ff0000#@knoll/none.png\n");
  ASSERT_EQ(LoadTrack("knoll"), 1);
  ASSERT_TRUE(export_track_pov());
  const std::string out = folders.home + "export/knoll/";
  const std::string scene = testkit::read_file(out + "track.pov");
  EXPECT_FALSE(testkit::file_exists(folders.home + "knoll/terrain.png"));  // the track itself is left alone

  std::vector<Token> t = tokens_of(scene);
  // The angle count must stay at 0 or 1: a ">" before its "<", or a "<" inside another, fails at
  // once.
  int depth = 0, angle = 0;
  for (const Token& k : t) {
    depth += k.text == "{" ? 1 : k.text == "}" ? -1 : 0;
    angle += k.text == "<" ? 1 : k.text == ">" ? -1 : 0;
    ASSERT_GE(depth, 0);
    ASSERT_GE(angle, 0);
    ASSERT_LE(angle, 1);
  }
  EXPECT_EQ(depth, 0);
  int height_fields = 0, meshes = 0, objects = 0, boxes = 0;
  for (size_t k = 0; k < t.size(); ++k) {
    if (t[k].text == "height_field") {
      ++height_fields;
      // The file name string comes right after the "png" word, two tokens on from "height_field".
      ASSERT_EQ(t[k + 2].text, "png");
      ASSERT_EQ(t[k + 3].kind, Token::STRING);
      // The picture it names lies beside the scene: a 17 x 17 16-bit PNG.
      std::string png = testkit::read_file(out + t[k + 3].text);
      ASSERT_GT(png.size(), 26u);
      EXPECT_EQ(png.substr(1, 3), "PNG");
      EXPECT_EQ(static_cast<uint8_t>(png[19]), 17);  // width, low byte
      EXPECT_EQ(static_cast<uint8_t>(png[23]), 17);  // height
      EXPECT_EQ(static_cast<uint8_t>(png[24]), 16);  // bit depth
    }
    if (t[k].text == "mesh2") {
      ++meshes;
      size_t j = k + 2;
      ASSERT_EQ(t[j].text, "vertex_vectors");
      // The pre-increment moves `j` onto the list's "{", as vector_list expects; afterwards `j`
      // sits on its "}".
      auto vertices = vector_list(t, ++j);
      EXPECT_EQ(vertices.size(), 3u);
      for (; t[j].text != "face_indices"; ++j) ASSERT_LT(j + 1, t.size());
      auto faces = vector_list(t, ++j);
      ASSERT_EQ(faces.size(), 1u);
      for (double index : faces[0]) EXPECT_LT(index, static_cast<double>(vertices.size()));
    }
    if (t[k].text == "object") {
      ++objects;
      size_t j = k;
      while (t[j].text != "matrix") ++j;
      std::vector<double> m;
      for (j += 2; t[j].text != ">"; ++j)
        if (t[j].kind == Token::NUMBER) m.push_back(std::atof(t[j].text.c_str()));
      ASSERT_EQ(m.size(), 12u);
      // Placed at the statue (0.5 above the ground), its x axis turned onto -z.
      EXPECT_NEAR(m[9], 10, 1e-4);
      // The statue's height comes from the loaded track rather than the file's 0.5, since the
      // expected value is the loaded statue's y.
      EXPECT_NEAR(m[10], track().scenery.statues.back().y, 1e-3);
      EXPECT_NEAR(m[11], 12, 1e-4);
      EXPECT_NEAR(m[2], -1, 1e-3);
    }
    if (t[k].text == "box") ++boxes;
  }
  EXPECT_EQ(height_fields, 1);
  EXPECT_EQ(meshes, 1);
  EXPECT_EQ(objects, 1);
  EXPECT_EQ(boxes, 1);
  EXPECT_NE(scene.find("rgb <1, 0, 0>"), std::string::npos);  // the billboard's tint
  UnloadTrack();
}

}  // namespace
