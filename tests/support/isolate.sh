#!/usr/bin/env bash
# Runs one test process with HOME and TMPDIR at a fresh temporary folder, removed afterwards.
# With --display first, the process runs under its own virtual X display; without it, under a
# display it cannot reach: whatever display the environment names (a developer's desktop, an X
# server of CI's that may end meanwhile) stays out of reach, and the framework's own fallback when
# none is named (":0.0") is never taken. Every test ctest runs starts here
# (tests/checks/test_processes_reach_no_display.sh checks it).
# The folder's name prefix tells the test programs (support/TestMain.cpp) that they may empty it
# between tests.
set -u
display=0
if [ "${1:-}" = "--display" ]; then display=1; shift; fi
dir=$(mktemp -d "${TMPDIR:-/tmp}/larkmoor-test-XXXXXX")
trap 'rm -rf "$dir"' EXIT
export HOME="$dir" TMPDIR="$dir" LARKMOOR_TEST_ISOLATED=1
# AddressSanitizer's suppressions (a fault of the framework's): in the sanitizer builds' processes,
# whatever options the run set besides.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}suppressions=$(cd "$(dirname "$0")" && pwd)/asan-suppressions.txt"
# A desktop's Wayland display would take the windows of GTK programs (zenity) started by a test.
unset WAYLAND_DISPLAY
if [ "$display" = 1 ]; then
  xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
else
  # A name no server answers: Xlib takes a name that starts with a path for none, and a library
  # that took it for a socket would find nothing in the process's new folder.
  DISPLAY="$dir/no-display:0" "$@"
fi
