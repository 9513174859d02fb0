#!/usr/bin/env bash
# Opens the plug-in window of every flavour under a virtual display and writes a PNG of each screen
# in a defined state (generator flavour: also the patch list at the top, scrolled, filtered by a tag
# and in developer mode, and the side panel; variant "0": also its pattern editor, step option panel
# and chord-transformation chain editor, and its page view with a busy page, scrolled to the top and
# to the bottom, alone and on the sequencer screen), plus the shared widgets, the icons, a notice
# naming a long path, the notice of a chooser open in another window and the product's pictures,
# into FOLDER (default: build/screenshots). Builds what it needs in build/ (or $LARKMOOR_BUILD_DIR).
# Not part of the tests: look at the pictures.
#
#   bash scripts/screenshots.sh [FOLDER]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${LARKMOOR_BUILD_DIR:-$root/build}
out=$(realpath -m "${1:-$build/screenshots}")

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLARKMOOR_BUILD_BENCHMARKS=OFF
fi
cmake --build "$build" -j3 --target larkmoor_screenshots

mkdir -p "$out"
work=$(mktemp -d "${TMPDIR:-/tmp}/larkmoor-screenshots-XXXXXX")
trap 'rm -rf "$work"' EXIT

first=1
for program in "$build"/tests/screenshots/larkmoor_screenshots_*; do
  [ -x "$program" ] || continue
  name=$(basename "$program")
  extras=()
  if [ "$name" = "larkmoor_screenshots_Larkmoor_2" ]; then extras=(--extras); fi
  # Every flavour starts as on a fresh machine: its own HOME, so it writes no user file.
  home="$work/$name"
  mkdir -p "$home"
  HOME="$home" TMPDIR="$home" xvfb-run -a -s "-screen 0 1280x1024x24" "$program" "$out" "${extras[@]}"
  first=0
done
[ "$first" = 0 ] || { echo "no screenshot program was built" >&2; exit 1; }
echo "Screenshots in $out"
