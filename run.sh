#!/bin/sh
# Sets up, builds (release) and runs the game on its default data:
#   ./run.sh [options]      (no options: the track "rabbithill")
set -e
cd "$(dirname "$0")"
echo "run.sh: [1/3] checking the Debian packages" >&2
./scripts/install-deps.sh
echo "run.sh: [2/3] building the game and its data into build/release (racing lines trained once, then kept in ~/.cache/bermline)" >&2
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBL_BUILD_TESTS=OFF -DBL_BUILD_BENCH=OFF >/dev/null
cmake --build build/release
echo "run.sh: [3/3] starting bermline" >&2
cd build/release/game
if [ "$#" -eq 0 ]; then
  exec ./bermline --track rabbithill
fi
exec ./bermline "$@"
