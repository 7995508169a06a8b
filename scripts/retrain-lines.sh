#!/bin/sh
# Trains again the racing lines in data/lines whose inputs changed (the code
# that trains them, the shapes, a track's riding files) and writes them,
# with what they were trained from, into data/lines for committing. Lines
# a build already trained from the same inputs come from the lines cache at
# once; the others take minutes of every core.
#   scripts/retrain-lines.sh
set -e
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBL_BUILD_TESTS=OFF -DBL_BUILD_BENCH=OFF >/dev/null
cmake --build build/release --target bermline-data
build/release/game/bermline-data --shipped-lines data/lines --sources build/release/line-trainer-sources.txt \
  --ship build/release/game
echo "retrain-lines.sh: data/lines is current; commit it with the change that made it stale (git add data/lines)"
