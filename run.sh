#!/bin/sh
# Sets up, builds (release) and runs the game on its default data:
#   ./run.sh [options]      (no options: the track "rabbithill")
set -e
cd "$(dirname "$0")"
started=$(date +%s)
step() {
  echo "run.sh: [$1/4] $2 ($(( $(date +%s) - started )) s so far)" >&2
}
step 1 "checking the Debian packages for building and playing"
./scripts/install-deps.sh
step 2 "configuring the release build in build/release"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBL_BUILD_TESTS=OFF -DBL_BUILD_BENCH=OFF >/dev/null
step 3 "compiling the game and writing its data (tracks, art, the shipped racing lines) into build/release/game"
cmake --build build/release
step 4 "starting bermline"
cd build/release/game
if [ "$#" -eq 0 ]; then
  exec ./bermline --track rabbithill
fi
exec ./bermline "$@"
