// The scenery files of a track folder: flaggers, billboards and statues,
// and the editor's writers for billboards and statues.
#include <algorithm>
#include <cstdio>
#include <memory>

#include "core/messages.h"
#include "data/data_file.h"
#include "data/image_write.h"
#include "data/scanner.h"
#include "data/texture_cache.h"
#include "track/scenery.h"
#include "track/shape.h"
#include "track/timing_gates.h"
#include "track/track.h"
#include "track/track_files.h"

namespace {

using FilePtr = std::unique_ptr<DataFile, DataFileCloser>;

// Callers test the result; a file that doesn't open reads as none.
FilePtr open_scenery_file(const TrackFiles& files, const char* name) {
  return FilePtr(df_open(files.path(name).c_str(), "rb"));
}

// One whitespace-separated word of at most 1023 characters, skipping the whitespace around it.
bool read_name(DataFile* file, std::string* name) {
  char text[1024];
  if (df_scanf(file, " %1023s ", text) != 1) return false;
  *name = text;
  return true;
}

// The start animation: its billboard at the rest point, then four frames.
void read_start_animation(DataFile* file, FlaggerFile* f) {
  BillboardLine& b = f->start;
  // Nine numbers (rest point, end point, height, aspect, duration) and the billboard's picture;
  // anything less leaves has_start false.
  if (df_scanf(file, " [ %f %f %f ] [ %f %f %f ] %f %f %f ", &b.x, &b.lift, &b.z, &f->start_end[0], &f->start_end[1],
               &f->start_end[2], &b.height, &b.aspect, &f->start_duration) != 9 ||
      !read_name(file, &b.texture))
    return;
  f->has_start = true;
  // Then up to four frame pictures, stopping early when a word doesn't read.
  for (std::string name; f->start_frames.size() < 4 && read_name(file, &name);) f->start_frames.push_back(name);
}

void read_lap_board(DataFile* file, FlaggerFile* f) {
  BillboardLine& b = f->lap_board;
  // Same layout without an end point or duration, followed by up to three pictures.
  if (df_scanf(file, " [ %f %f %f ] %f %f ", &b.x, &b.lift, &b.z, &b.height, &b.aspect) != 5 || !read_name(file, &b.texture))
    return;
  f->has_lap_board = true;
  for (std::string name; f->lap_board_pictures.size() < 3 && read_name(file, &name);) f->lap_board_pictures.push_back(name);
}

// One corner flagger; false when none more reads.
bool read_corner_flagger(DataFile* file, FlaggerFile* f) {
  FlaggerFile::Corner c;
  BillboardLine& b = c.board;
  if (df_scanf(file, " [ %f %f %f ] %f %f %d %d %d %d", &b.x, &b.lift, &b.z, &b.height, &b.aspect, &c.sections[0],
               &c.sections[1], &c.sections[2], &c.sections[3]) != 9 ||
      !read_name(file, &b.texture))
    return false;
  // The corner is kept even without a caution picture, but reading then stops, so only the last
  // corner can lack one.
  c.has_caution = read_name(file, &c.caution);
  f->corners.push_back(c);
  return c.has_caution;
}

int place_billboard(const BillboardLine& b) {
  return CreateBillboard(b.x, b.lift, b.z, b.height, b.aspect, b.texture.c_str());
}

bool save_scenery_file(const std::string& folder, const char* name, const std::string& text) {
  std::string failed;
  // The folder's first character is dropped before saving; an empty folder or a failed save posts
  // the message.
  if (!folder.empty() && save_track_files(folder.substr(1), {{name, text}}, &failed)) return true;
  post_message("Can't open '%s'\n", name);
  return false;
}

}  // namespace

FlaggerFile read_flaggers(DataFile* file) {
  FlaggerFile f;
  read_start_animation(file, &f);
  // Each part is read only when the one before was complete: the lap board needs all four start
  // frames, and the corners need all three lap pictures.
  if (f.start_frames.size() < 4) return f;
  read_lap_board(file, &f);
  if (f.lap_board_pictures.size() < 3) return f;
  while (read_corner_flagger(file, &f)) {
  }
  return f;
}

std::vector<BillboardLine> read_billboards(DataFile* file) {
  std::vector<BillboardLine> lines;
  BillboardLine b;
  char name[1024];
  // A line missing any of the six fields ends the list; the lines read before it are kept.
  while (df_scanf(file, "[ %f %f %f ] %f %f %1023s ", &b.x, &b.lift, &b.z, &b.height, &b.aspect, name) == 6) {
    b.texture = name;
    lines.push_back(b);
  }
  return lines;
}

std::vector<StatueLine> read_statues(DataFile* file) {
  std::vector<StatueLine> lines;
  StatueLine s;
  char model[1024], texture[1024], shape[1024];
  // Each line needs all seven fields; the first short line ends the list.
  while (df_scanf(file, "[ %f %f %f ] %f %1023s %1023s %1023s ", &s.x, &s.lift, &s.z, &s.heading, model, texture, shape) == 7) {
    s.model = model, s.texture = texture, s.shape = shape;
    lines.push_back(s);
  }
  return lines;
}

void place_billboards(const std::vector<BillboardLine>& lines) {
  for (const BillboardLine& b : lines) place_billboard(b);
}

void place_statues(const std::vector<StatueLine>& lines) {
  for (const StatueLine& s : lines)
    CreateStatue(s.x, s.lift, s.z, s.heading, s.model.c_str(), s.texture.c_str(), s.shape.c_str());
}

void place_flaggers(const FlaggerFile& f, int gates) {
  TrackScenery& sc = track().scenery;
  // Reset first, so a track without a start animation keeps none from the track before.
  sc.start_animation = StartAnimation{};
  sc.lap_board = LapBoard{};
  if (!f.has_start) return;
  StartAnimation& a = sc.start_animation;
  a.rest[0] = f.start.x, a.rest[1] = f.start.lift, a.rest[2] = f.start.z;
  std::copy_n(f.start_end, 3, a.end);
  a.duration = f.start_duration;
  a.billboard = place_billboard(f.start);
  // Picture 0 of the start animation is the billboard's own texture; the frames follow from index
  // 1.
  a.textures[0] = sc.billboards[static_cast<size_t>(a.billboard)].texture;
  for (size_t k = 0; k < f.start_frames.size(); ++k) a.textures[k + 1] = LoadTexture(f.start_frames[k].c_str());
  if (!f.has_lap_board) return;
  LapBoard& board = sc.lap_board;
  board.billboard = place_billboard(f.lap_board);
  board.textures[0] = sc.billboards[static_cast<size_t>(board.billboard)].texture;
  for (size_t k = 0; k < f.lap_board_pictures.size(); ++k)
    board.textures[k + 1] = LoadTexture(f.lap_board_pictures[k].c_str());
  for (const FlaggerFile::Corner& c : f.corners) {
    Flagger flagger;
    // Sections are clamped to -1..gates-1; e.g. with 10 gates, 14 becomes 9 and -5 becomes -1, and
    // with no gates all become -1.
    for (int k = 0; k < 4; ++k) flagger.sections[k] = std::clamp(c.sections[k], -1, std::max(gates - 1, -1));
    flagger.billboard = place_billboard(c.board);
    flagger.normal_texture = sc.billboards[static_cast<size_t>(flagger.billboard)].texture;
    // A corner without a caution picture still gets its billboard but no flagger, and ends the
    // placing.
    if (!c.has_caution) return;
    flagger.caution_texture = LoadTexture(c.caution.c_str());
    sc.flaggers.push_back(flagger);
  }
}

void ReadFlaggers(const TrackFiles& files) {
  FlaggerFile f;
  // place_flaggers runs even without a file, which clears the start animation and lap board; the
  // gate count is whatever gate list the track holds at this point.
  if (FilePtr file = open_scenery_file(files, "flaggers")) f = read_flaggers(file.get());
  place_flaggers(f, static_cast<int>(track().timing.gates.size()));
}

void ReadBillboards(const TrackFiles& files) {
  if (FilePtr file = open_scenery_file(files, "billboards")) place_billboards(read_billboards(file.get()));
}

void ReadStatues(const TrackFiles& files) {
  if (FilePtr file = open_scenery_file(files, "statues")) place_statues(read_statues(file.get()));
}

std::string billboards_file_text() {
  std::string text;
  char line[1400];
  // Starts at the track's first own billboard (a negative mark counts as 0), so billboards added
  // before it are not written.
  for (size_t k = static_cast<size_t>(std::max(track().scenery.first_track_billboard, 0)); k < track().scenery.billboards.size(); ++k) {
    const Billboard& b = track().scenery.billboards[k];
    const char* name = TextureName(b.texture);
    // Billboards whose texture has no name are left out.
    if (!name) continue;
    std::snprintf(line, sizeof line, "[%f %f %f] %f %f ", b.x, b.lift, b.z, b.height, b.aspect);
    text += line;
    // A colour prefix is written only for a tint other than white; alpha is not written.
    if (b.r == 255 && b.g == 255 && b.b == 255) std::snprintf(line, sizeof line, "%s\n", name);
    else std::snprintf(line, sizeof line, "#%02x%02x%02x#%s\n", b.r, b.g, b.b, name);
    text += line;
  }
  return text;
}

std::string statues_file_text() {
  std::string text;
  char line[3400];
  for (size_t k = static_cast<size_t>(std::max(track().scenery.first_track_statue, 0)); k < track().scenery.statues.size(); ++k) {
    const Statue& s = track().scenery.statues[k];
    const char* texture = TextureName(s.texture);
    // Statues whose texture has no name are skipped; a missing model writes NULL and a missing
    // shape null.
    if (!texture) continue;
    std::snprintf(line, sizeof line, "[%f %f %f] %f %s %s %s\n", s.x, s.lift, s.z, s.heading,
                  s.model_file.empty() ? "NULL" : s.model_file.c_str(), texture,
                  s.shape ? s.shape->name.c_str() : "null");
    text += line;
  }
  return text;
}

// When this returns false, a message has already been posted.
bool SaveBillboards(const std::string& folder) { return save_scenery_file(folder, "billboards", billboards_file_text()); }
