/*
 * Encodes images in memory: PNG through libpng (8-bit grey, RGB or RGBA, and 16-bit grey), plus
 * binary PPM and PGM strings. It also writes encoded bytes to disk, resolving "@" paths to the
 * home folder. Every PNG encoder builds a table of row pointers, runs libpng into a std::string
 * through a write callback, and swaps the result into out only on success, so out keeps its old
 * contents on failure. write_height_png and write_screenshot_png each chain encoding with
 * write_data_file, and the screenshot's rows are written in reverse order.
 */
#include "data/image_write.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

#include "data/data_dirs.h"
#include "data/safe_write.h"
#include "platform/base/paths.h"

namespace {

// PNG's own limit on each side, and a bound that keeps every byte count
// of an image inside 32 bits.
constexpr int64_t PNG_SIDE_LIMIT = 0x7FFFFFFF;
// For example, 4096 x 4096 x 4 bytes is 2^26 and passes, while 32768 x 32768 x 2 is exactly 2^31
// and is refused.
constexpr int64_t IMAGE_BYTES_LIMIT = int64_t{1} << 31;

bool valid_size(int width, int height, int bytes_per_pixel) {
  return width > 0 && height > 0 && width <= PNG_SIDE_LIMIT && height <= PNG_SIDE_LIMIT &&
         int64_t{width} * height * bytes_per_pixel < IMAGE_BYTES_LIMIT;
}

// Write callback: appends each chunk libpng produces to the string given as the io pointer.
void append_png_bytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char*>(data), length);
}

// Nothing is buffered outside the string, so a flush has nothing to do.
void flush_nothing(png_structp) {}

// Error callback: drops the message and jumps, so callers see only false.
[[noreturn]] void jump_on_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void ignore_write_warning(png_structp, png_const_charp) {}

// Runs libpng over prepared rows. A libpng error jumps back to the setjmp
// below, so nothing with a destructor lives in this frame.
bool run_png_writer(std::string* out, int width, int height, int bit_depth, int colour_type,
                    png_bytep* rows) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, jump_on_error, ignore_write_warning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, out, append_png_bytes, flush_nothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), bit_depth,
               colour_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Fixed settings: the same pixels always give the same bytes.
  png_set_compression_level(png, 6);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// With bottom_up, output row y reads source row height - 1 - y; for height 3 that is rows 2, 1, 0.
// row_bytes fits in an int because valid_size bounds the whole image.
bool encode_rows(const uint8_t* bytes, int width, int height, int bit_depth, int colour_type, int row_bytes,
                 bool bottom_up, std::string* out) {
  std::vector<png_bytep> rows(static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    int source_row = bottom_up ? height - 1 - y : y;
    rows[static_cast<size_t>(y)] = const_cast<png_bytep>(bytes + static_cast<size_t>(source_row) * row_bytes);
  }
  std::string encoded;
  if (!run_png_writer(&encoded, width, height, bit_depth, colour_type, rows.data())) return false;
  out->swap(encoded);
  return true;
}

// Builds a header such as "P6\n640 480\n255\n" followed by the raw bytes. Negative sizes give an
// empty string.
std::string netpbm(const char* magic, const uint8_t* pixels, int width, int height, int channels) {
  if (width < 0 || height < 0) return std::string();
  char header[64];
  int length = std::snprintf(header, sizeof header, "%s\n%d %d\n255\n", magic, width, height);
  std::string bytes(header, static_cast<size_t>(length));
  bytes.append(reinterpret_cast<const char*>(pixels), static_cast<size_t>(width) * height * channels);
  return bytes;
}

}  // namespace

// The channel count picks the PNG colour type. Any other count, including 2, is refused before the
// pointers are checked.
bool encode_png(const uint8_t* pixels, int width, int height, int channels, std::string* out) {
  int colour_type;
  switch (channels) {
    case 1: colour_type = PNG_COLOR_TYPE_GRAY; break;
    case 3: colour_type = PNG_COLOR_TYPE_RGB; break;
    case 4: colour_type = PNG_COLOR_TYPE_RGB_ALPHA; break;
    default: return false;
  }
  if (!pixels || !out || !valid_size(width, height, channels)) return false;
  return encode_rows(pixels, width, height, 8, colour_type, width * channels, false, out);
}

// Takes one 16-bit sample per pixel, top row first.
bool encode_png_grey16(const uint16_t* samples, int width, int height, std::string* out) {
  if (!samples || !out || !valid_size(width, height, 2)) return false;
  // PNG stores 16-bit samples high byte first.
  size_t count = static_cast<size_t>(width) * height;
  std::vector<uint8_t> big_endian(count * 2);
  for (size_t k = 0; k < count; ++k) {
    big_endian[2 * k] = static_cast<uint8_t>(samples[k] >> 8);
    big_endian[2 * k + 1] = static_cast<uint8_t>(samples[k] & 0xFF);
  }
  return encode_rows(big_endian.data(), width, height, 16, PNG_COLOR_TYPE_GRAY, width * 2, false, out);
}

std::string encode_ppm(const uint8_t* rgb, int width, int height) { return netpbm("P6", rgb, width, height, 3); }

std::string encode_pgm(const uint8_t* grey, int width, int height) { return netpbm("P5", grey, width, height, 1); }

// "@name" becomes the home folder plus name, passed through normalise_path. With no home folder
// the write fails. A parent folder is made unless the path has no slash or only a leading one.
bool write_data_file(const std::string& path, const std::string& bytes) {
  std::string target = path;
  if (!path.empty() && path[0] == '@') {
    std::string home = home_folder();
    if (home.empty()) return false;
    target = normalise_path(home + path.substr(1));
  }
  size_t slash = target.rfind('/');
  if (slash != std::string::npos && slash > 0 && !make_folders(target.substr(0, slash))) return false;
  return write_file_safely(target, bytes);
}

bool write_height_png(const std::string& path, const uint16_t* samples, int width, int height) {
  std::string bytes;
  return encode_png_grey16(samples, width, height, &bytes) && write_data_file(path, bytes);
}

// The pixels are tightly packed RGB rows with the bottom row first, and they are written top row
// first.
bool write_screenshot_png(const std::string& path, const uint8_t* rgb, int width, int height) {
  if (!rgb || !valid_size(width, height, 3)) return false;
  std::string bytes;
  return encode_rows(rgb, width, height, 8, PNG_COLOR_TYPE_RGB, width * 3, true, &bytes) &&
         write_data_file(path, bytes);
}
