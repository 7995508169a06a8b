/*
 * Renders preview sheets of the generated art, using the same model and paint functions the data
 * files use. BikeSet builds all eleven bike and rider models at one detail level. Its parts method
 * pairs each model with a texture from Paints and the centre it is drawn around, and render_view
 * rasterizes those Parts through a camera onto a Canvas. Each writer pastes canvases, resized
 * textures and labels onto one sheet image, encodes it as a 3-channel PNG and writes it with
 * write_kit_file.
 */
#include "art/art_preview.h"

#include <cmath>
#include <cstdio>

#include "art/bike_geometry.h"
#include "art/bike_models.h"
#include "art/bike_textures.h"
#include "art/font.h"
#include "art/interface_art.h"
#include "art/rider.h"
#include "art/wheels.h"
#include "data_kit.h"
#include "kit/paint.h"
#include "kit/raster.h"
#include "kit/typeface.h"

namespace art {

namespace {

// A stand-in for the number-plate texture the game draws at run time.
kit::Image number_plate_picture(const std::string& number) {
  // A 128 x 128 plate with the number centred at (64, 64) in size-70 condensed bold type.
  kit::Image plate(128, 128, kit::hex(0xF0F0F0));
  kit::TextStyle style;
  style.size = 70;
  kit::draw_text_centred(plate, kit::open_typeface("DejaVuSansCondensed-Bold.ttf"), number, 64, 64, style,
                         kit::hex(0x101010));
  return plate;
}

// Points at a model and texture it does not own, so both must outlive every render of the part.
struct Part {
  const Model* model;
  const kit::Image* texture;
  Vec3 centre;
};

// The textures one bike with its rider is drawn with.
struct Paints {
  const kit::Image *bike, *wheels, *gear, *helmet, *plate;
};

// One bike with its rider at one detail level: every part the game draws.
struct BikeSet {
  // Owns the models that parts() and models() point into, so a BikeSet must outlive any Part list
  // taken from it.
  Model frame, upper, lower, arm, side_plates, front_plate, front_wheel, rear_wheel, body, head, back_plate;

  BikeSet(const BikeStyle& style, Detail d)
      : frame(frame_model(style, d)), upper(fork_upper_model(d)), lower(fork_lower_model(d)), arm(swingarm_model(d)),
        side_plates(side_plates_model(d)), front_plate(front_plate_model(d)), front_wheel(front_wheel_model(d)),
        rear_wheel(rear_wheel_model(d)), body(rider_body_model(d)), head(rider_head_model(d)),
        back_plate(rider_plate_model(d)) {}

  std::vector<const Model*> models() const {
    return {&frame, &upper, &lower, &arm, &side_plates, &front_plate, &front_wheel, &rear_wheel, &body, &head, &back_plate};
  }
  // The counts cover all eleven models, rider included, as the sheet labels state.
  size_t triangles() const {
    size_t n = 0;
    for (const Model* m : models()) n += m->triangle_count();
    return n;
  }
  size_t meshes() const {
    size_t n = 0;
    for (const Model* m : models()) n += m->meshes.size();
    return n;
  }
  // Frame, forks and swingarm share the bike texture; the side and front plates and the rider's
  // back plate use the plate picture.
  std::vector<Part> parts(const Paints& p) const {
    return {{&frame, p.bike, FRAME_CENTRE},        {&upper, p.bike, FORK_UPPER_CENTRE},
            {&lower, p.bike, FORK_LOWER_CENTRE},   {&arm, p.bike, SWINGARM_CENTRE},
            {&side_plates, p.plate, FRAME_CENTRE}, {&front_plate, p.plate, FORK_UPPER_CENTRE},
            {&front_wheel, p.wheels, FRONT_AXLE},  {&rear_wheel, p.wheels, REAR_AXLE},
            {&body, p.gear, RIDER_CENTRE},         {&head, p.helmet, RIDER_CENTRE},
            {&back_plate, p.plate, RIDER_CENTRE}};
  }
};

void render_view(kit::Canvas& canvas, const kit::Camera& camera, const std::vector<Part>& parts) {
  for (const Part& part : parts) kit::render_model(canvas, camera, *part.model, part.texture, {}, part.centre);
}

void label(kit::Image& sheet, const std::string& text, double x, double y, double size = 22) {
  kit::TextStyle style;
  style.size = size;
  kit::draw_text(sheet, kit::open_typeface("DejaVuSans-Bold.ttf"), text, x, y, style, kit::hex(0x202020));
}

bool write_bike_sheet(const std::string& out_dir, const BikeStyle& style) {
  const BikeSet bike(style, Detail{});
  kit::Image plate = number_plate_picture("23");
  const int view_w = 640, view_h = 420;
  // Layout: a 2 x 2 grid of 640 x 420 views, then a 300-pixel strip with one 430-pixel-wide column
  // per livery.
  kit::Image sheet(view_w * 2, view_h * 2 + 300, kit::hex(0xE8E8E4));
  const kit::Camera cameras[4] = {
      {{17, 3.2, 3.6}, {0, 2.7, 3.6}, {0, 1, 0}, 30},    // right side
      {{-10, 6.5, -7}, {0, 2.6, 3.4}, {0, 1, 0}, 30},    // front left, from above
      {{9, 5.5, 14}, {0, 2.6, 3.6}, {0, 1, 0}, 30},      // rear right
      {{-6, 3.8, 0.5}, {0, 3.6, 3.4}, {0, 1, 0}, 32}};   // the rider, close
  for (size_t livery = 0; livery < style.liveries.size(); ++livery) {
    kit::Image texture = paint_bike_texture(style, style.liveries[livery]);
    // Wheel variants cycle by livery modulo WHEEL_TEXTURE_COUNT, while the rider textures take the
    // livery index directly.
    kit::Image wheels = paint_wheel_texture(static_cast<int>(livery) % WHEEL_TEXTURE_COUNT);
    kit::Image gear = paint_rider_body_texture(static_cast<int>(livery)), helmet = paint_rider_head_texture(static_cast<int>(livery));
    std::vector<Part> parts = bike.parts({&texture, &wheels, &gear, &helmet, &plate});
    // Only the first livery gets the four large views; every livery gets a thumbnail below them.
    if (livery == 0) {
      for (int v = 0; v < 4; ++v) {
        kit::Canvas canvas(view_w, view_h, kit::hex(0xCFD8E0));
        render_view(canvas, cameras[v], parts);
        // v % 2 picks the column and v / 2 the row, so view 3 lands at (640, 420).
        kit::paste(sheet, canvas.colour, (v % 2) * view_w, (v / 2) * view_h);
      }
    }
    kit::Canvas small(400, 260, kit::hex(0xCFD8E0));
    render_view(small, cameras[1], parts);
    // 400 x 260 shrinks to 300 x 195, the same 0.75 scale on both axes; livery 2's thumbnail
    // starts at x = 860, with its texture at 1165.
    kit::paste(sheet, kit::resized(small.colour, 300, 195), static_cast<int>(livery) * 430, view_h * 2 + 10);
    kit::paste(sheet, kit::resized(texture, 96, 96), static_cast<int>(livery) * 430 + 305, view_h * 2 + 10);
    label(sheet, bike_texture_name(style, livery), livery * 430.0 + 10, view_h * 2 + 240);
  }
  label(sheet,
        style.texture_prefix + "  " + std::to_string(bike.triangles()) + " triangles in " +
            std::to_string(bike.meshes()) + " meshes with the rider",
        10, 28);
  std::string bytes = kit::to_png(sheet, 3);
  return !bytes.empty() && write_kit_file(out_dir, "bike-" + style.texture_prefix + ".png", bytes);
}

// Every distance version of every bike style side by side, close up and as
// the game shows it from where the version starts to be used (a 1280 x 720
// picture with the default field of view: 94 degrees from top to bottom).
bool write_distance_sheet(const std::string& out_dir) {
  const int cell_w = 300, cell_h = 200, small_w = 150, small_h = 100, row_h = cell_h + 40;
  const std::vector<BikeStyle>& styles = bike_styles();
  // One 300-pixel column per detail level and one 240-pixel row per style (200 for the render, 40
  // for its label), plus a bottom strip of small_h + 70 for the game views.
  kit::Image sheet(cell_w * DETAIL_LEVELS, row_h * static_cast<int>(styles.size()) + small_h + 70, kit::hex(0xE8E8E4));
  kit::Image plate = number_plate_picture("23"), wheels = paint_wheel_texture(0);
  kit::Image gear = paint_rider_body_texture(0), helmet = paint_rider_head_texture(0);
  // away is normalized, so target + away * k puts the camera exactly k units from the target.
  const Vec3 target{0, 2.9, 3.6}, away = kit::normalized_or_zero(Vec3{-10, 3.9, -10.6});
  for (size_t s = 0; s < styles.size(); ++s) {
    const BikeStyle& style = styles[s];
    kit::Image texture = paint_bike_texture(style, style.liveries[0]);
    const Paints paints{&texture, &wheels, &gear, &helmet, &plate};
    int y = static_cast<int>(s) * row_h;
    for (int level = 0; level < DETAIL_LEVELS; ++level) {
      const BikeSet bike(style, Detail{level});
      kit::Canvas canvas(cell_w, cell_h, kit::hex(0xCFD8E0));
      // Every cell uses the same 14.5-unit close-up, so the versions can be compared detail for
      // detail.
      render_view(canvas, {target + away * 14.5, target, {0, 1, 0}, 30}, bike.parts(paints));
      kit::paste(sheet, canvas.colour, level * cell_w, y + 30);
      std::string name = level == 0 ? "full" : "_lod" + std::to_string(LOD_DIGITS[level - 1]);
      label(sheet,
            style.texture_prefix + " " + name + ": " + std::to_string(bike.triangles()) + " tris, " +
                std::to_string(bike.meshes()) + " meshes",
            level * cell_w + 6, y + 22, 15);
      // Only the first style gets the game-view strip; the others stop after their labelled cell.
      if (s != 0) continue;
      // As the game shows it, at twice the size and at its actual size.
      double distance = level == 0 ? 10 : std::ldexp(1.0, LOD_DIGITS[level - 1]);
      // Scales the game's half-angle tangent by small_h / 720, so a pixel here covers what it
      // covers in a 720-pixel-tall game picture: tan 47 degrees is about 1.072, times 100 / 720 is
      // 0.149, giving about 16.9 degrees.
      double fov = 2 * std::atan(std::tan(47.0 * kit::PI / 180) * small_h / 720) * 180 / kit::PI;
      kit::Canvas game(small_w, small_h, kit::hex(0xCFD8E0));
      render_view(game, {target + away * distance, target, {0, 1, 0}, fov}, bike.parts(paints));
      int bottom = row_h * static_cast<int>(styles.size()) + 30;
      kit::Canvas twice(small_w, small_h, kit::hex(0xCFD8E0));
      // Halving the field of view about doubles the magnification here: tan 8.47 degrees over tan
      // 4.23 degrees is about 2.01.
      render_view(twice, {target + away * distance, target, {0, 1, 0}, fov / 2}, bike.parts(paints));
      kit::paste(sheet, twice.colour, level * cell_w, bottom);
      kit::paste(sheet, game.colour, level * cell_w + small_w, bottom);
      label(sheet, "from " + std::to_string(static_cast<int>(distance)) + " ft, 2x and 1x", level * cell_w + 6,
            bottom + small_h + 20, 15);
    }
  }
  std::string bytes = kit::to_png(sheet, 3);
  return !bytes.empty() && write_kit_file(out_dir, "distance-versions.png", bytes);
}

// Lays a picture with transparency over a backdrop.
kit::Image on_backdrop(const kit::Image& picture, kit::Colour backdrop) {
  kit::Image out(picture.width, picture.height, backdrop);
  kit::paste(out, picture, 0, 0);
  return out;
}

bool write_interface_sheet(const std::string& out_dir) {
  kit::Image sheet(1600, 1180, kit::hex(0xE8E8E4));
  const kit::Colour dark = kit::hex(0x3A4656);
  // These are the same font_image calls as for the written font files, each laid over the dark
  // backdrop.
  kit::paste(sheet, on_backdrop(font_image("DejaVuSans-Bold.ttf", printable_ascii(), 1024, 256), dark), 10, 40);
  kit::paste(sheet, on_backdrop(font_image("DejaVuSans-Bold.ttf", "0123456789", 1024, 128), dark), 10, 310);
  kit::paste(sheet, on_backdrop(font_image("DejaVuSansCondensed-Bold.ttf", "0123456789", 512, 128), dark), 10, 450);
  label(sheet, "@font.png, @numbers.png, @numbers-condensed.png (separators magenta)", 10, 28);
  const std::pair<const char*, kit::Image> pictures[] = {{"@tach.png", tach_picture()},
                                                          {"@shifter.png", shifter_picture()},
                                                          {"@pitboard.png", pitboard_picture()},
                                                          {"@roost.png", kit::resized(roost_picture(), 256, 256)}};
  // Each picture is shrunk to 256 x 256 and placed 270 pixels from the last; the fourth,
  // roost.png, gets its own backdrop colour.
  for (size_t i = 0; i < 4; ++i) {
    kit::Image small = kit::resized(pictures[i].second, 256, 256);
    kit::paste(sheet, on_backdrop(small, i == 3 ? kit::hex(0x6A5A48) : kit::hex(0x6A8AA8)), 10 + 270 * static_cast<int>(i), 620);
    label(sheet, pictures[i].first, 10 + 270.0 * i, 900);
  }
  kit::paste(sheet, kit::resized(title_picture(), 512, 512), 1080, 40);
  label(sheet, "@title.ppm", 1080, 580);
  std::string bytes = kit::to_png(sheet, 3);
  return !bytes.empty() && write_kit_file(out_dir, "interface.png", bytes);
}

bool write_rider_sheet(const std::string& out_dir) {
  Detail full;
  // The models are built once at the default detail; only the textures change per variant.
  Model body = rider_body_model(full), head = rider_head_model(full), plate = rider_plate_model(full);
  Model first_person = rider_body_first_person_model(full);
  kit::Image number = number_plate_picture("23");
  const int w = 400, h = 480;
  kit::Image sheet(w * 4, h * 2 + 60, kit::hex(0xE8E8E4));
  const kit::Camera views[3] = {{{7, 4.8, 4.6}, {0, 4.1, 4.0}, {0, 1, 0}, 34},
                                {{-2.5, 5.0, -3.5}, {0, 4.2, 3.8}, {0, 1, 0}, 34},
                                {{1.5, 6.5, 9}, {0, 4.2, 4.0}, {0, 1, 0}, 34}};
  // Variant v fills column v; the cameras repeat every three, so variant 3 is seen through
  // views[0].
  for (int v = 0; v < RIDER_TEXTURE_COUNT; ++v) {
    kit::Image gear = paint_rider_body_texture(v), helmet = paint_rider_head_texture(v);
    std::vector<Part> parts = {{&body, &gear, RIDER_CENTRE}, {&head, &helmet, RIDER_CENTRE}, {&plate, &number, RIDER_CENTRE}};
    kit::Canvas canvas(w, h, kit::hex(0xCFD8E0));
    render_view(canvas, views[v % 3], parts);
    kit::paste(sheet, canvas.colour, v * w, 0);
    // Under each render go the body texture at the column's left and the helmet texture 200 pixels
    // to its right.
    kit::paste(sheet, kit::resized(gear, 190, 190), v * w, h + 10);
    kit::paste(sheet, kit::resized(helmet, 190, 190), v * w + 200, h + 10);
  }
  kit::Image gear = paint_rider_body_texture(0);
  std::vector<Part> fp = {{&first_person, &gear, RIDER_CENTRE}};
  // A 400 x 260 canvas below the textures, viewed from above and behind with a 60-degree field of
  // view.
  kit::Canvas canvas(w, h - 220, kit::hex(0xCFD8E0));
  render_view(canvas, {{0, 6.2, 5.2}, {0, 3.6, 2.6}, {0, 1, 0}, 60}, fp);
  kit::paste(sheet, canvas.colour, 0, h + 210);
  label(sheet, "@rider_body_fp.jm from above and behind the helmet", 410, h + 240);
  std::string bytes = kit::to_png(sheet, 3);
  return !bytes.empty() && write_kit_file(out_dir, "rider.png", bytes);
}

}  // namespace

bool write_art_preview(const std::string& out_dir) {
  // A failing bike sheet stops the run at once; the && chain then writes the distance, rider and
  // interface sheets in that order and skips the rest after any failure.
  for (const BikeStyle& style : bike_styles())
    if (!write_bike_sheet(out_dir, style)) return false;
  return write_distance_sheet(out_dir) && write_rider_sheet(out_dir) && write_interface_sheet(out_dir);
}

}  // namespace art
