// The lighting reader over arbitrary bytes.
#include <cmath>
#include <cstdint>

#include "track/lighting.h"
#include "track/track.h"
#include "track_fuzz_setup.h"

// read_lighting gets the track's current fog colour along with the file, and its result replaces
// the whole lighting record; every flare it keeps must have 0 to FLARE_ELEMENTS elements and kind
// 0 or 1.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  use_empty_data_folders();
  DataFile* file = open_input(data, size);
  if (!file) return 0;
  track().lighting = read_lighting(file, track().lighting.fog_colour);
  df_close(file);
  for (const LensFlare& flare : track().lighting.flares)
    if (flare.element_count < 0 || flare.element_count > FLARE_ELEMENTS || (flare.kind != 0 && flare.kind != 1))
      __builtin_trap();
  return 0;
}
