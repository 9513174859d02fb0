#!/usr/bin/env bash
# The Standalone application takes the signals that a desktop's logout or shutdown sends (SIGTERM,
# SIGHUP), and SIGINT (Ctrl+C in the terminal that started it), as a request to quit: it ends as
# when its window is closed and writes its settings (the plug-in's state, the device set-up, the
# window's place) as at any quit, so that the next start shows what the user left. The change made here is the window's place, which the framework keeps
# in the settings at quit only: the user moves the window, the system ends the application, and
# the next start opens the window where it was. A second signal while it quits loses nothing: the
# file is written whole.
# Each start and each end is given a minute, which a busy machine may need. Run under a virtual
# display without a window manager (tests/support/isolate.sh --display).
set -u
app="$1"
move_window="$2"
name=$(basename "$app")
settings="$HOME/.config/$name.settings"
deadline_seconds=60
pid=""
window=""
ended_with=""

# The place of window <id> on the screen: "<x>,<y>".
place_of() {
  xwininfo -id "$1" | awk '/Absolute upper-left X:/ {x = $4} /Absolute upper-left Y:/ {y = $4} END {print x "," y}'
}

source "$(dirname "$0")/standalone_window.sh"

# Starts the application and waits until its window is on the screen at its final size; sets pid
# and window.
start() {
  "$app" &
  pid=$!
  await_window "$pid" && return 0
  echo "$failure"
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  return 1
}

# Moves the window to <x>,<y>, as the user would.
move_to() { # <x> <y>
  "$move_window" "$window" "$1" "$2" || return 1
  [ "$(place_of "$window")" = "$1,$2" ] || { echo "the window could not be moved to $1,$2: $(place_of "$window")"; return 1; }
}

# Sends the given signals one right after the other and waits for the application to end; sets
# ended_with to its exit status. Fails when it is still running after the deadline.
end_with() { # <signal>...
  local signal
  for signal in "$@"; do kill -s "$signal" "$pid"; done
  local end=$((SECONDS + deadline_seconds))
  while kill -0 "$pid" 2>/dev/null; do
    if [ $SECONDS -ge $end ]; then
      echo "still running $deadline_seconds s after SIG$*"
      kill -KILL "$pid"
      wait "$pid" 2>/dev/null
      return 1
    fi
    sleep 0.2
  done
  wait "$pid"
  ended_with=$?
}

# The value the settings file holds for <name>, or nothing.
setting() { # <name>
  [ -f "$settings" ] || return 0
  grep -o "<VALUE name=\"$1\" val=\"[^\"]*\"" "$settings" | head -n 1 | sed 's/.*val="//; s/"$//'
}

# The settings file is whole, no temporary file of a write is left beside it, and it holds the
# window's place <x>,<y> and a plug-in state.
holds() { # <x> <y>
  local ok=0 state
  if [ ! -f "$settings" ]; then
    echo "no settings file was written"
    return 1
  fi
  grep -q "</PROPERTIES>" "$settings" || { echo "the settings file is not whole"; ok=1; }
  ls -a "$(dirname "$settings")" | grep -q '\.tmp$' && { echo "a temporary file was left: $(ls -a "$(dirname "$settings")")"; ok=1; }
  [ "$(setting windowX),$(setting windowY)" = "$1,$2" ] ||
    { echo "the settings hold the place $(setting windowX),$(setting windowY), not $1,$2"; ok=1; }
  # The framework's form of the state chunk: its length in bytes, a dot, the bytes.
  state=$(setting filterState)
  [[ "$state" =~ ^[1-9][0-9]*\.. ]] || { echo "the settings hold no plug-in state: \"${state:0:40}\""; ok=1; }
  return $ok
}

# One case: start, check that the window opens at <from> (when given), move it to <to>, end the
# application with the signals and check what it wrote. <exit check>: "normal" when the exit
# status must be 0 (a second signal may come after the application gave the signals back, once
# everything was written, and end the process instead).
case_of() { # <case> <from x,y or -> <to x> <to y> <exit check> <signal>...
  local title=$1 from=$2 x=$3 y=$4 exit_check=$5
  shift 5
  start || { echo "$title: the application did not start"; return 1; }
  if [ "$from" != "-" ] && [ "$(place_of "$window")" != "$from" ]; then
    echo "$title: the window opened at $(place_of "$window"), not where it was left ($from)"
    end_with TERM
    return 1
  fi
  move_to "$x" "$y" || { echo "$title: cannot go on"; end_with TERM; return 1; }
  end_with "$@" || { echo "$title: did not end"; return 1; }
  if [ "$exit_check" = normal ] && [ "$ended_with" != 0 ]; then
    echo "$title: ended with exit status $ended_with instead of quitting normally"
    holds "$x" "$y" >/dev/null || echo "$title: $(holds "$x" "$y")"
    return 1
  fi
  holds "$x" "$y" || { echo "$title: the settings do not hold what the user left"; return 1; }
}

mkdir -p "$(dirname "$settings")"
status=0
# The places are inside the screen for a window of any size the application has, and none is
# where the application opens a window without a place (the middle of the screen).
case_of "SIGTERM on a first start" - 7 5 normal TERM || status=1
case_of "SIGHUP" 7,5 23 11 normal HUP || status=1
case_of "a second SIGTERM while quitting" 23,11 41 17 any TERM TERM || status=1
case_of "SIGINT" 41,17 59 23 normal INT || status=1
exit $status
