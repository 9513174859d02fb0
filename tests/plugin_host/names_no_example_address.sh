#!/usr/bin/env bash
# No built product names an address under the reserved example domain: the plug-in bundles (their
# binaries and LV2 data) and the Standalone application given as arguments.
#
#   names_no_example_address.sh <file or folder>...
set -euo pipefail
[ "$#" -gt 0 ] || { echo "nothing to search" >&2; exit 2; }
for path in "$@"; do
  [ -e "$path" ] || { echo "missing: $path" >&2; exit 2; }
done
if found=$(grep -rlai --fixed-strings "example.com" "$@"); then
  echo "addresses under example.com in:" >&2
  echo "$found" >&2
  grep -raio --fixed-strings -h "example.com" "$@" | head -5 >&2 || true
  exit 1
fi
echo "searched: $*"
