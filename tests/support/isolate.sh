#!/usr/bin/env bash
# Runs one test process with HOME and TMPDIR at a fresh temporary folder, removed afterwards.
# With --display first, the process runs under its own virtual X display.
# The folder's name prefix tells the test programs (support/TestMain.cpp) that they may empty it
# between tests.
set -u
display=0
if [ "${1:-}" = "--display" ]; then display=1; shift; fi
dir=$(mktemp -d "${TMPDIR:-/tmp}/larkmoor-test-XXXXXX")
trap 'rm -rf "$dir"' EXIT
export HOME="$dir" TMPDIR="$dir" LARKMOOR_TEST_ISOLATED=1
if [ "$display" = 1 ]; then
  xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
else
  "$@"
fi
