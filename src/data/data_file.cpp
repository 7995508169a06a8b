/*
 * Implements the df_ file layer over stdio: each DataFile wraps a host FILE and keeps a byte
 * window (base offset and length), so an archive member reads like a whole file. df_open opens
 * plain paths directly. It tries "@" names in each data folder in turn, and read-only opens then
 * fall back to the data index. A read-only open that misses also tries a ".gz" twin. Every read
 * goes through read_bytes, which takes bytes either straight from the host or from a zlib inflater
 * fed up to 16 KiB at a time. One pushed-back byte gives the scanner its look-ahead, while writes
 * and df_printf go straight to the host and ignore the window.
 */
#include "data/data_file.h"

#include <sys/stat.h>
#include <zlib.h>

#include <cstdarg>
#include <cstring>
#include <string>

#include "data/data_dirs.h"
#include "platform/base/fatal.h"

struct DataFile {
  FILE* host = nullptr;
  // Where the data starts in the host file: an archive member's offset, otherwise 0. df_seek adds
  // it to every offset.
  int32_t base = 0;
  // Most bytes that can be delivered. DF_WHOLE_FILE leaves plain files unbounded and a member's
  // size bounds a member. For compressed data it goes back to unbounded, and compressed_length
  // bounds the host bytes instead.
  int32_t length = DF_WHOLE_FILE;
  int32_t position = 0;
  // The one byte given back by df_ungetc, or -1 when none is held.
  int32_t pushed_back = -1;
  bool compressed = false;
  int32_t compressed_length = 0;  // compressed bytes the host may still give
  bool end_of_stream = false;
  bool inflater_ready = false;
  z_stream inflater{};
  unsigned char input[16384];
  unsigned char output[1024];
  // The inflated bytes not yet delivered run from output_next for output_left bytes.
  unsigned char* output_next = output;
  size_t output_left = 0;
};

namespace {

DataFileHooks hooks;

// Paths of this length or longer get no parent folders created and no ".gz" twin tried.
constexpr size_t PATH_LIMIT = 1024;
// A data folder joined with an "@" name is cut to this many characters.
constexpr size_t VIRTUAL_PATH_LIMIT = 511;

// "rb" is read-only, while "r+b", "wb" and "ab" are not. Only read-only opens try a ".gz" twin,
// fall back to the index or report to the hook.
bool read_only(const char* mode) {
  return std::strchr(mode, 'r') != nullptr && std::strchr(mode, '+') == nullptr;
}

// A DataFile holds its 16 KiB input and 1 KiB output buffers, so it lives on the heap. An
// allocation failure goes to fatal_out_of_memory.
DataFile* new_handle(FILE* host) {
  DataFile* file = new (std::nothrow) DataFile;
  if (!file) fatal_out_of_memory();
  file->host = host;
  return file;
}

// Reads more compressed bytes into the input buffer; false when none are left.
bool refill_input(DataFile* file) {
  size_t want = sizeof file->input;
  // Asks for no more than the member still holds, so reading a compressed archive member never
  // runs on into the next member.
  if (static_cast<size_t>(file->compressed_length) < want) want = static_cast<size_t>(file->compressed_length);
  if (want == 0) return false;
  size_t got = std::fread(file->input, 1, want, file->host);
  file->compressed_length -= static_cast<int32_t>(got);
  file->inflater.next_in = file->input;
  file->inflater.avail_in = static_cast<uInt>(got);
  return got > 0;
}

// Parses the gzip header at the start of the compressed data and readies
// the raw-deflate inflater behind it.
bool start_gzip(DataFile* file) {
  file->compressed = true;
  file->compressed_length = file->length;
  // From here length no longer bounds the inflated bytes. The member's size moves to
  // compressed_length and limits what is read from the host.
  file->length = DF_WHOLE_FILE;
  if (!refill_input(file)) return false;
  const unsigned char* bytes = file->input;
  size_t size = file->inflater.avail_in;
  // Needs the ten fixed header bytes, the gzip magic, compression method 8 (deflate) and no
  // reserved flag bits.
  if (size < 10 || bytes[0] != 0x1F || bytes[1] != 0x8B || bytes[2] != 8 || bytes[3] >= 32) return false;
  unsigned flags = bytes[3];
  size_t at = 10;
  if (flags & 4) {
    if (at + 2 > size) return false;
    // Extra field: a two-byte little-endian length, then that many bytes. For example, length
    // bytes 6,0 skip eight bytes in all.
    at += 2 + (bytes[at] | (bytes[at + 1] << 8));
  }
  // The file name (flag 8) and the comment (flag 16) each end at a zero byte, and that byte is
  // skipped too.
  for (unsigned text_flag : {8u, 16u}) {
    if (!(flags & text_flag)) continue;
    while (at < size && bytes[at] != 0) ++at;
    ++at;
  }
  if (flags & 2) at += 2;
  // Every header field must lie inside the first block read from the host.
  if (at > size) return false;
  file->inflater.next_in = file->input + at;
  file->inflater.avail_in = static_cast<uInt>(size - at);
  // -15 asks zlib for raw deflate with a 32 KiB window, because the gzip header has already been
  // parsed here.
  if (inflateInit2(&file->inflater, -15) != Z_OK) return false;
  file->inflater_ready = true;
  return true;
}

// Fills the output buffer; false when the stream has nothing more.
bool inflate_more(DataFile* file) {
  if (file->end_of_stream) return false;
  file->output_next = file->output;
  file->output_left = 0;
  // Loops because inflate can use up input without producing any output, for example when a refill
  // ends in the middle of a block.
  while (file->output_left == 0) {
    if (file->inflater.avail_in == 0 && !refill_input(file)) {
      file->end_of_stream = true;  // truncated stream: end with a short read
      return false;
    }
    file->inflater.next_out = file->output;
    file->inflater.avail_out = sizeof file->output;
    int result = inflate(&file->inflater, Z_NO_FLUSH);
    file->output_left = sizeof file->output - file->inflater.avail_out;
    if (result == Z_STREAM_END) {
      file->end_of_stream = true;
      break;
    }
    if (result != Z_OK && result != Z_BUF_ERROR) {
      file->end_of_stream = true;  // corrupt data
      break;
    }
    if (result == Z_BUF_ERROR && file->output_left == 0 && file->inflater.avail_in != 0) {
      file->end_of_stream = true;  // no progress possible
      break;
    }
  }
  // Bytes produced before the end or an error are still delivered.
  return file->output_left > 0;
}

// Delivers up to `count` bytes from the data, honouring the length.
int read_bytes(DataFile* file, unsigned char* out, int count) {
  // Clamped to the window: with length 100 and position 96, a request for 10 bytes gets at most 4.
  int32_t room = file->length - file->position;
  if (count > room) count = room;
  if (count <= 0) return 0;
  int done = 0;
  if (file->compressed) {
    while (done < count) {
      if (file->output_left == 0 && !inflate_more(file)) break;
      size_t take = file->output_left;
      if (take > static_cast<size_t>(count - done)) take = static_cast<size_t>(count - done);
      std::memcpy(out + done, file->output_next, take);
      file->output_next += take;
      file->output_left -= take;
      done += static_cast<int>(take);
    }
  } else {
    done = static_cast<int>(std::fread(out, 1, static_cast<size_t>(count), file->host));
  }
  file->position += done;
  return done;
}

// Creates every missing parent folder of a path about to be written.
void create_parent_folders(const char* path) {
  std::string text = path;
  for (size_t at = 1; at < text.size(); ++at) {
    // Skips position 0 and the second of two doubled slashes, so "/home/a/b.txt" makes "/home" and
    // then "/home/a". mkdir errors, such as a folder that already exists, are ignored.
    if (text[at] != '/' || text[at - 1] == '/') continue;
    mkdir(text.substr(0, at).c_str(), 0777);
  }
}

DataFile* plain_open(const char* path, const char* mode) {
  bool reading = read_only(mode);
  if (!reading && std::strlen(path) < PATH_LIMIT) create_parent_folders(path);
  FILE* host = std::fopen(path, mode);
  bool compressed = false;
  std::string twin;
  // Only a read-only open that misses tries "path.gz", which is then inflated as it is read.
  if (!host && reading && std::strlen(path) < PATH_LIMIT - 4) {
    twin = std::string(path) + ".gz";
    host = std::fopen(twin.c_str(), mode);
    compressed = host != nullptr;
  }
  if (!host) return nullptr;
  struct stat info;
  if (fstat(fileno(host), &info) == 0 && S_ISDIR(info.st_mode)) {  // a folder is not a file
    std::fclose(host);
    return nullptr;
  }
  // Reports the path actually opened, which is the ".gz" twin when that was used.
  if (reading) hooks.opened_for_reading(compressed ? twin.c_str() : path);
  DataFile* file = new_handle(host);
  if (compressed && !start_gzip(file)) {
    df_close(file);
    return nullptr;
  }
  return file;
}

// Opens the host file named by the index entry and narrows the handle to the entry's offset and
// size. find_data_entry also says whether the entry holds gzip data.
DataFile* open_index_entry(const char* name) {
  bool compressed = false;
  const DataEntry* entry = find_data_entry(name, &compressed);
  if (!entry) return nullptr;
  FILE* host = std::fopen(entry->host_path.c_str(), "rb");
  if (!host) return nullptr;
  hooks.opened_for_reading(entry->host_path.c_str());
  if (std::fseek(host, entry->offset, SEEK_SET) != 0) {
    std::fclose(host);
    return nullptr;
  }
  DataFile* file = new_handle(host);
  file->base = entry->offset;
  file->length = entry->size;
  if (compressed && !start_gzip(file)) {
    df_close(file);
    return nullptr;
  }
  return file;
}

}  // namespace

void set_data_file_hooks(const DataFileHooks& table) { hooks = table; }

DataFile* df_open(const char* path, const char* mode) {
  if (!path || !mode) return nullptr;
  data_index();
  if (path[0] != '@') return plain_open(path, mode);
  const char* rest = path + 1;
  // Tries each data folder until data_dir returns null, and the first folder that opens wins.
  // Folder and name are joined with no separator added, so "dir/" plus "@tracks/a.trk" gives
  // "dir/tracks/a.trk".
  for (int n = 0; const char* dir = data_dir(n); ++n) {
    std::string joined = std::string(dir) + rest;
    if (joined.size() > VIRTUAL_PATH_LIMIT) joined.resize(VIRTUAL_PATH_LIMIT);
    if (DataFile* file = plain_open(joined.c_str(), mode)) return file;
  }
  // Writes never fall back to the index.
  if (!read_only(mode)) return nullptr;
  return open_index_entry(rest);
}

DataFile* df_open_stream(FILE* stream, bool gzip) {
  if (!stream) return nullptr;
  DataFile* file = new_handle(stream);
  if (gzip && !start_gzip(file)) {
    df_close(file);
    return nullptr;
  }
  return file;
}

void df_close(DataFile* file) {
  if (!file) return;
  // inflateEnd runs only after inflateInit2 has succeeded.
  if (file->inflater_ready) inflateEnd(&file->inflater);
  if (file->host) std::fclose(file->host);
  delete file;
}

int df_getc(DataFile* file) {
  if (file->pushed_back >= 0) {
    int byte = file->pushed_back;
    file->pushed_back = -1;
    return byte;
  }
  // Archive members stop here at their size. Compressed data is bounded later, in read_bytes, by
  // compressed_length.
  if (file->position >= file->length) return -1;
  if (!file->compressed) {
    // A plain byte comes straight from the host. EOF maps to -1 and leaves position unchanged.
    int byte = getc_unlocked(file->host);
    if (byte == EOF) return -1;
    ++file->position;
    return byte;
  }
  unsigned char byte;
  return read_bytes(file, &byte, 1) == 1 ? byte : -1;
}

// Holds one byte only: a second call replaces the first and a negative value clears it. Position
// is not moved back.
void df_ungetc(DataFile* file, int byte) { file->pushed_back = byte >= 0 ? (byte & 0xFF) : -1; }

char* df_gets(DataFile* file, char* buffer, int size) {
  if (size <= 0) return nullptr;
  int used = 0;
  // Leaves room for the terminating zero, so size 1 reads nothing and returns null.
  while (used < size - 1) {
    int byte = df_getc(file);
    if (byte < 0) break;
    buffer[used++] = static_cast<char>(byte);
    if (byte == '\n') break;
  }
  buffer[used] = 0;
  // A last line with no LF is still returned.
  return used > 0 ? buffer : nullptr;
}

int df_read(DataFile* file, void* buffer, int count) {
  if (count <= 0) return 0;
  unsigned char* out = static_cast<unsigned char*>(buffer);
  int done = 0;
  // Hands out the pushed-back byte first, then reads the rest from the data.
  if (file->pushed_back >= 0) {
    out[done++] = static_cast<unsigned char>(file->pushed_back);
    file->pushed_back = -1;
  }
  return done + read_bytes(file, out + done, count - done);
}

// Writes bypass the window, the position and compression, and go to the host as they are.
int df_puts(DataFile* file, const char* text) { return std::fputs(text, file->host); }

int df_write(DataFile* file, const void* data, int count) {
  if (count <= 0) return 0;
  return static_cast<int>(std::fwrite(data, 1, static_cast<size_t>(count), file->host));
}

int df_printf(DataFile* file, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int written = std::vfprintf(file->host, format, args);
  va_end(args);
  return written;
}

int df_seek(DataFile* file, int32_t offset) {
  // Compressed data cannot be repositioned. Offsets count from the member's start, so a member at
  // base 5000 with offset 10 seeks the host to 5010.
  if (file->compressed || offset < 0 || offset >= file->length) return 0;
  if (std::fseek(file->host, static_cast<long>(file->base) + offset, SEEK_SET) != 0) return 0;
  file->pushed_back = -1;
  file->position = offset;  // member reads keep stopping at the member's end
  return 1;
}

int32_t df_position(const DataFile* file) { return file->position; }

bool df_at_end(DataFile* file) {
  // Peeks by reading one byte and giving it back, so the next read still sees it.
  int byte = df_getc(file);
  if (byte < 0) return true;
  df_ungetc(file, byte);
  return false;
}
