#!/usr/bin/env bash
# The build's LV2 manifest step loads the plug-in and opens its window to describe them; it must
# write nothing into the builder's HOME (no folder tree, no factory content, no first-start
# marker). Runs the helper on a copy of the built LV2 library with HOME at an empty folder.
#
#   lv2_helper_leaves_home_empty.sh <juce_lv2_helper> <LV2 bundle folder>
set -u
helper="$1"
library=$(find "$2" -maxdepth 1 -name '*.so' | head -n 1)
[ -n "$library" ] || { echo "no plug-in library in $2"; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/larkmoor-lv2-helper-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/tmp" "$work/bundle.lv2"
cp "$library" "$work/bundle.lv2/"
(cd "$work/bundle.lv2" && HOME="$work/home" TMPDIR="$work/tmp" "$helper" "$work/bundle.lv2/$(basename "$library")") \
  || { echo "the LV2 helper failed"; exit 1; }
[ -s "$work/bundle.lv2/manifest.ttl" ] || { echo "the LV2 helper wrote no manifest"; exit 1; }
left=$(find "$work/home" -mindepth 1)
if [ -n "$left" ]; then
  echo "describing the plug-in wrote into HOME:"
  echo "$left"
  exit 1
fi
exit 0
