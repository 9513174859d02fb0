#!/usr/bin/env bash
# What the tests share that drive the running Standalone application as its user does and then
# quit it: its start at the window size their places are for, waits for files it writes and for
# what a click shows, the two starts of a new installation and the check of the settings it
# writes. Sourced once app, name, x_user, settings, window_size and deadline_seconds are set
# (start_path: the PATH the application starts with, when not the test's own).

source "$(dirname "${BASH_SOURCE[0]}")/standalone_window.sh"

: "${start_path:=$PATH}"
# The bounds of a quit. A quit writes the settings within a tenth of a second and ends within half
# a second, on two busy cores too (the first look a test's watch lets it take may see the
# settings later); the faults it is checked for, a quit that never writes them or one that waits
# (for the user, for an event), are told by far wider bounds: the settings on the disk within
# settings_seconds of the quit (before a desktop, which waits a while, ends the process), the
# process ended within end_seconds. The figures of each quit are printed.
settings_seconds=5
end_seconds=15
pid=""
window=""

# The desktop's chooser, noted: a program zenity in "$HOME/desktop" that writes its process number
# into <log> at each start and then is the real zenity; and "$HOME/bare", a PATH that finds no
# chooser but `which`, with which the framework uses its own chooser. Sets with_zenity (the test's
# PATH behind the noted chooser) and without_zenity. Fails where zenity is not installed.
noted_desktop_chooser() { # <log>
  local real
  real=$(command -v zenity) || {
    echo "zenity is not installed, so the desktop's chooser cannot be tested: scripts/setup.sh installs it"
    return 1
  }
  mkdir -p "$HOME/desktop" "$HOME/bare"
  printf '#!/bin/sh\necho $$ >>"%s"\nexec "%s" "$@"\n' "$1" "$real" >"$HOME/desktop/zenity"
  chmod +x "$HOME/desktop/zenity"
  ln -sf "$(command -v which)" "$HOME/bare/which"
  with_zenity="$HOME/desktop:$PATH"
  without_zenity="$HOME/bare"
}

seconds_since() { awk -v from="$1" -v to="$EPOCHREALTIME" 'BEGIN { printf "%.2f", to - from }'; }
within() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a <= b) }'; }

# The waits for a quit look often, on machines that may be busy: they count time in microseconds
# and start no program but one grep over the settings, so that the look costs next to nothing and
# the figures they print are the application's, not the test's.
# The time now in microseconds, into variable <name>.
microseconds_now() { # <name>
  printf -v "$1" '%s' "${EPOCHREALTIME//[.,]/}"
}
# <microseconds> as seconds ("1.25") into variable <name>; nothing for nothing.
as_seconds() { # <name> <microseconds>
  if [ -z "$2" ]; then
    printf -v "$1" '%s' ""
  else
    printf -v "$1" '%d.%02d' $(($2 / 1000000)) $(($2 % 1000000 / 10000))
  fi
}

# Waits <seconds> without starting a program: a read with a time-out from a pipe nothing is
# written to (made in HOME at the first wait).
pause() { # <seconds>
  if [ -z "${never_written:-}" ]; then
    [ -p "$HOME/never" ] || mkfifo "$HOME/never" || return 1
    exec {never_written}<>"$HOME/never"
  fi
  read -r -t "$1" -u "$never_written"
  return 0
}

# Whether a thread of the application runs a job unseen (the preset database's scan): a thread
# that UserDialogs names "Background job".
scanning() {
  local comm thread
  for comm in /proc/"$pid"/task/*/comm; do
    read -r thread 2>/dev/null <"$comm" && [ "$thread" = "Background job" ] && return 0
  done
  return 1
}

# Waits until the start's scan of the presets has ended.
await_start_scan() {
  local end=$((SECONDS + deadline_seconds))
  while scanning; do
    [ $SECONDS -lt $end ] || { echo "the start's scan of the library did not end"; return 1; }
    pause 0.05
  done
}

# The processor time the application has taken so far, in milliseconds, into variable <name>;
# unchanged once the process has gone.
processor_ms() { # <name>
  local line fields
  read -r line 2>/dev/null <"/proc/$pid/stat" || return 0
  # The fields after the program's name, which is in parentheses and may hold spaces.
  read -r -a fields <<<"${line##*) }"
  [ "${#fields[@]}" -gt 12 ] || return 0
  printf -v "$1" '%s' $(((fields[11] + fields[12]) * 1000 / clock_ticks))
}
clock_ticks=$(getconf CLK_TCK)

# Waits at most <seconds> for the application to end; fails when it still runs.
ends_within() { # <seconds>
  local now end
  microseconds_now now
  end=$((now + $1 * 1000000))
  while kill -0 "$pid" 2>/dev/null && ((now < end)); do
    sleep 0.02
    microseconds_now now
  done
  ! kill -0 "$pid" 2>/dev/null
}

# Answers, until the test ends, the names of a window manager's protocols, which the framework
# looks up as it starts: without them it takes no close of the window.
serve_desktop_names() {
  "$x_user" desktop >/dev/null &
  desktop_names=$!
  trap 'kill "$desktop_names" 2>/dev/null' EXIT
}

# The application starts without the desktop's chooser among the programs it may start: the
# framework's own chooser opens.
start_without_zenity() {
  mkdir -p "$HOME/without-zenity"
  ln -sf "$(command -v which)" "$HOME/without-zenity/which"
  start_path="$HOME/without-zenity"
}

# Starts the application and waits for its window at the size the places are for.
start() {
  PATH="$start_path" "$app" &
  pid=$!
  if ! await_window "$pid"; then
    echo "$failure"
    stop
    return 1
  fi
  local size
  size=$(size_of "$window")
  [ "$size" = "$window_size" ] || { echo "the window is $size, the places are for $window_size"; return 1; }
}

stop() {
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}

# Ends the application with SIGTERM and waits for it.
end_normally() {
  kill -TERM "$pid"
  wait "$pid"
}

# Waits until <file> exists; fails after the deadline or when the application has ended.
await_file() { # <file>
  local end=$((SECONDS + deadline_seconds))
  until [ -e "$1" ]; do
    [ $SECONDS -lt $end ] || return 1
    kill -0 "$pid" 2>/dev/null || return 1
    "$x_user" wake "$window"
    sleep 0.05
  done
}

# Waits until a file whose path ends in <path> exists below HOME; prints its path.
await_file_ending() { # <path>
  local end=$((SECONDS + deadline_seconds)) found
  while [ $SECONDS -lt $end ] && kill -0 "$pid" 2>/dev/null; do
    found=$(find "$HOME" -path "*/$1" 2>/dev/null | head -n 1)
    [ -n "$found" ] && { echo "$found"; return 0; }
    sleep 0.05
  done
  return 1
}

# The look of the window's part of 40 x 16 pixels around <x> <y>: "<colours> <checksum>".
look_around() { # <x> <y>
  "$x_user" look "$window" $(($1 - 20)) $(($2 - 8)) 40 16
}

# Clicks at <x> <y> and waits until the part around <then x> <then y> has changed and shows text
# (many colours): the view that the click shows is there to take the next click.
click_and_await() { # <x> <y> <then x> <then y>
  local before now end=$((SECONDS + deadline_seconds))
  before=$(look_around "$3" "$4") && "$x_user" click "$window" "$1" "$2" || return 1
  while [ $SECONDS -lt $end ] && kill -0 "$pid" 2>/dev/null; do
    now=$(look_around "$3" "$4") || return 1
    [ "$now" != "$before" ] && [ "${now%% *}" -ge 20 ] && return 0
    "$x_user" wake "$window"
    sleep 0.05
  done
  return 1
}

# A new installation: the first start installs the factory content (marked as installed at its
# end) and shows the welcome; the next one lists the presets (a page of the user's) behind a
# progress panel and writes the tag database. After these two, a start takes input as soon as its
# window shows. Sets presets.
new_installation() {
  local installed
  start || return 1
  installed=$(await_file_ending "settings/1.0.0") || { echo "the first start installed no factory content"; stop; return 1; }
  end_normally
  presets="$(dirname "$(dirname "$installed")")/presets"
  printf '<?xml version="1.0" encoding="UTF-8"?>\n<page name="mine"/>\n' >"$presets/mine.pge"
  start || return 1
  await_file "$presets/fileData.xml" || { echo "the second start wrote no tag database"; stop; return 1; }
  end_normally
}

# The settings file on the disk holds the window's place <x>,<y> and a plug-in state, whole: its
# four lines. Skimmed by grep: the fullest plug-in state makes the file megabytes long, which the
# shell reads and matches for seconds on a busy machine, and the watch of a quit would look late.
settings_hold() { # <x> <y>
  [ -f "$settings" ] || return 1
  [ "$(grep -c -E -e "^ *<VALUE name=\"window([X]\" val=\"$1|[Y]\" val=\"$2)\"/>" \
    -e '^ *<VALUE name="filterState" val="[1-9][0-9]*\.' -e '^</PROPERTIES>' "$settings")" = 4 ]
}

# Quits the application with <how> (a signal's name, or "close": the desktop closes the window)
# and waits for it to end, at most end_seconds; checks that it ended and that the settings hold
# the window's place <x>,<y> and a plug-in state within settings_seconds. While it waits it runs
# <watch> (a command; "-": none) at each look. Prints what it found, led by <title>; fails when a
# check fails.
quit_and_check_settings() { # <title> <how> <x> <y> [<watch>]
  local title=$1 how=$2 x=$3 y=$4 watch=${5:--} ok=0 t0 now settings_us="" ended_us="" settings_at ended_at
  microseconds_now t0
  if [ "$how" = close ]; then "$x_user" close "$window"; else kill -s "$how" "$pid"; fi
  now=$t0
  while kill -0 "$pid" 2>/dev/null && ((now - t0 < end_seconds * 1000000)); do
    [ -z "$settings_us" ] && settings_hold "$x" "$y" && settings_us=$((now - t0))
    [ "$watch" = - ] || "$watch"
    sleep 0.02
    microseconds_now now
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "$title: still running $end_seconds s after the quit began"
    ok=1
    stop
  else
    wait "$pid"
    microseconds_now now
    ended_us=$((now - t0))
  fi
  [ -z "$settings_us" ] && settings_hold "$x" "$y" && microseconds_now now && settings_us=$((now - t0))
  as_seconds settings_at "$settings_us"
  as_seconds ended_at "$ended_us"
  if [ -z "$settings_us" ]; then
    echo "$title: the settings do not hold the window's place $x,$y and a plug-in state"
    ok=1
  elif ((settings_us > settings_seconds * 1000000)); then
    echo "$title: the settings were on the disk only $settings_at s after the quit began"
    ok=1
  fi
  echo "$title: settings on the disk after ${settings_at:-never} s, ended after ${ended_at:-more than $end_seconds} s"
  return $ok
}

# Ends every desktop chooser noted in <log> (a process id a line) that is still open, and then
# fails. An ended one may stay a while as an entry of the process table that no parent has
# collected.
end_choosers_left_open() { # <log>
  local started state left=0
  while read -r started; do
    state=$(ps -o stat= -p "$started")
    if [ -n "$state" ] && [ "${state:0:1}" != Z ]; then
      kill "$started"
      left=1
    fi
  done < <(cat "$1" 2>/dev/null)
  return $left
}
