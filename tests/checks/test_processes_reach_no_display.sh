#!/usr/bin/env bash
# No test process reaches a display other than its own: a desktop's, or an X server of CI's that
# may end under it.
#  - Every test of the build runs through tests/support/isolate.sh (ctest's list of the build's
#    tests: the single tests, the whole runs, the scripts, the fuzz runs, the benchmarks).
#  - A process isolate.sh starts without --display reaches no display, neither the one the
#    environment names (this check's own, live) nor, when none is named, the framework's fallback
#    (":0.0"; the process is given a name, so the fallback is never taken); with --display it
#    reaches a display of its own, not the environment's. Nor does it see a desktop's Wayland
#    display.
#   test_processes_reach_no_display.sh <ctest> <build folder> <isolate.sh>
# Run under a virtual display (isolate.sh --display), which stands for the environment's.
set -u
ctest="$1"
build="$2"
isolate="$3"
status=0

# The tests whose command does not start isolate.sh, one line each: "<name>: <command>". A test
# listed without a command (a test program that was not built) runs nothing.
outside=$("$ctest" --test-dir "$build" -N -V | awk -v isolate="$isolate" '
  / Test command: / { sub(/^[0-9]+: Test command: /, ""); command = $0; next }
  /^ *Test +#[0-9]+: / {
    if (command != "" && index(command, "\"" isolate "\"") == 0) print $3 ": " command
    command = ""
  }')
if [ -n "$outside" ]; then
  echo "tests that do not run through isolate.sh:"
  echo "$outside"
  status=1
fi
# This check is one of the build's tests: a list without it was not read.
"$ctest" --test-dir "$build" -N | grep -q " larkmoor_checks\.isolation$" ||
  { echo "ctest did not list the build's tests"; status=1; }

# The environment's display is marked, so that a process that reaches it can tell. A display
# forgets what it was given once no program is connected: one stays connected, watching.
xprop -root -spy LARKMOOR_ENVIRONMENTS_DISPLAY >/dev/null 2>&1 &
watcher=$!
trap 'kill "$watcher" 2>/dev/null' EXIT
xprop -root -f LARKMOOR_ENVIRONMENTS_DISPLAY 8s -set LARKMOOR_ENVIRONMENTS_DISPLAY yes ||
  { echo "this check needs a display (isolate.sh --display)"; exit 1; }

# What a process isolate.sh starts meets: "<DISPLAY> <the display it reaches: none, own or
# environment> <Wayland display>".
probe='
  if ! mark=$(xprop -root LARKMOOR_ENVIRONMENTS_DISPLAY 2>/dev/null); then reached=none
  elif [[ "$mark" == *yes* ]]; then reached=environment
  else reached=own; fi
  echo "${DISPLAY:-unset} $reached ${WAYLAND_DISPLAY:-none}"'
declare -A display_named=([none]="no display" [own]="a display of its own" [environment]="the environment's display")

# One case: the process started by isolate.sh with <option> ("" or --display) in an environment
# that names <environment display> ("unset": none) must reach <expected>.
expect() { # <case> <environment display> <option> <expected>
  local seen reached
  if [ "$2" = unset ]; then
    seen=$(env -u DISPLAY WAYLAND_DISPLAY=wayland-0 bash "$isolate" $3 bash -c "$probe")
  else
    seen=$(DISPLAY="$2" WAYLAND_DISPLAY=wayland-0 bash "$isolate" $3 bash -c "$probe")
  fi
  reached=$(awk '{print $2}' <<<"$seen")
  echo "$1: the process has DISPLAY=${seen%% *} and reaches ${display_named[$reached]}"
  if [ "$reached" != "$4" ]; then
    echo "$1: it should reach ${display_named[$4]}"
    status=1
  fi
  if [[ "$seen" == unset\ * ]]; then
    echo "$1: with no display named, the framework would open \":0.0\""
    status=1
  fi
  if [ "$(awk '{print $3}' <<<"$seen")" != none ]; then
    echo "$1: it sees the environment's Wayland display"
    status=1
  fi
}

expect "without a display, the environment's display named" "$DISPLAY" "" none
expect "without a display, none named" unset "" none
expect "with a display of its own" "$DISPLAY" --display own
exit $status
