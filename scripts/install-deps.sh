#!/bin/sh
# Installs the Debian packages Bermline needs that are missing (apt-get as
# root, sudo otherwise):
#   scripts/install-deps.sh          what building and playing need (run.sh)
#   scripts/install-deps.sh --tests  and what the tests need (test.sh)
#   scripts/install-deps.sh --fuzz   and clang, for the fuzz targets
set -e

# Compiling, the game's libraries, and the typefaces the data kit draws with.
PACKAGES="cmake ninja-build pkg-config g++ ccache libode-dev zlib1g-dev libpng-dev \
libsdl2-dev libgl1-mesa-dev libglu1-mesa-dev libfreetype-dev fonts-dejavu-core fonts-dejavu-extra"
# The test suites and benchmarks, the display tests under Xvfb, driven by
# xdotool and heard by sox; the fonts SDL draws its message boxes with.
TEST_PACKAGES="googletest libgtest-dev libbenchmark-dev libx11-dev xvfb xauth xdotool x11-utils sox xfonts-base"

case "$1" in
  "") ;;
  --tests) PACKAGES="$PACKAGES $TEST_PACKAGES" ;;
  --fuzz) PACKAGES="$PACKAGES $TEST_PACKAGES clang" ;;
  *) echo "usage: $0 [--tests | --fuzz]" >&2; exit 2 ;;
esac

missing=""
for package in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $package"
  fi
done
[ -z "$missing" ] && exit 0

count=$(echo $missing | wc -w)
echo "install-deps: installing $count Debian packages and what they need:$missing"
if [ "$(id -u)" -eq 0 ]; then
  SUDO=""
else
  SUDO="sudo"
fi
started=$(date +%s)
export DEBIAN_FRONTEND=noninteractive
echo "install-deps: reading the package lists"
$SUDO apt-get update -q || true
# apt shows each package as it is fetched, unpacked and set up.
# shellcheck disable=SC2086
$SUDO apt-get install -y -q --no-install-recommends $missing
echo "install-deps: packages installed in $(( $(date +%s) - started )) s"
