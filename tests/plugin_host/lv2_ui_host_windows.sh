#!/usr/bin/env bash
# What the script tests share that drive several instances in larkmoor_lv2_ui_host, each plug-in
# window inside a host window of its own: the host's start, the waits for what a window shows and
# the looks at parts of the windows. Sourced once host, bundle, uri, x_user, deadline_seconds and
# second_place (where the second host window goes on the screen) are set, after
# standalone_user.sh (seconds_since, within, ends_within, stop).

pid=""
hosts=() windows=()

# Starts the host with <count> instances, in HOME <home> and with PATH <path> (default: the
# test's), waits for each plug-in window inside its host window and puts the second host window at
# second_place. Sets pid, hosts and windows (the plug-in's, which the places are for).
start_host() { # <count> [<home> [<path>]]
  local count=$1 home=${2:-$HOME} path=${3:-$PATH} end=$((SECONDS + deadline_seconds)) id
  rm -f "$HOME/host.out"
  HOME="$home" PATH="$path" "$host" "$bundle" "$uri" "$count" >"$HOME/host.out" 2>>"$HOME/host.err" &
  pid=$!
  hosts=() windows=()
  while [ $SECONDS -lt $end ] && kill -0 "$pid" 2>/dev/null; do
    mapfile -t hosts < <(grep -o "host 0x[0-9a-f]*" "$HOME/host.out" 2>/dev/null | awk '{print $2}')
    windows=()
    for id in "${hosts[@]}"; do
      windows+=("$(xwininfo -children -id "$id" | awk '/^ +0x/ {print $1; exit}')")
    done
    if [ ${#hosts[@]} = "$count" ] && [ -n "${windows[$((count - 1))]}" ]; then
      [ "$count" = 1 ] || "$x_user" place "${hosts[1]}" "${second_place[@]}"
      return 0
    fi
    sleep 0.1
  done
  echo "the host showed no $count plug-in window(s)"
  return 1
}

# The framework may leave an event in Xlib's queue, read there by a request that waited for a
# reply, until more arrives on its connection: each look sends every plug-in window (while it is
# open) a message it ignores.
wake_all() {
  local w
  for w in "${windows[@]}"; do "$x_user" wake "$w" 2>/dev/null; done
  true
}

# Waits until <check...> succeeds, at most <seconds>; fails then or when the host has ended. Sets
# waited to the seconds it took.
await_within() { # <seconds> <check...>
  local bound=$1 t0=$EPOCHREALTIME
  shift
  waited=""
  until "$@"; do
    kill -0 "$pid" 2>/dev/null && within "$(seconds_since "$t0")" "$bound" || return 1
    wake_all
    sleep 0.05
  done
  waited=$(seconds_since "$t0")
}
await() { await_within "$deadline_seconds" "$@"; }

# "<colours> <checksum>" of a part of a window.
look_in() { "$x_user" look "$@"; } # <window> <x> <y> <width> <height>
# The part shows text (many colours).
shows_text_in() { # <window> <x> <y> <width> <height>
  local look
  look=$(look_in "$@") && [ "${look%% *}" -ge 20 ]
}
# The part of 40 x 16 pixels around <x> <y> of <window>.
look_around_in() { look_in "$1" $(($2 - 20)) $(($3 - 8)) 40 16; } # <window> <x> <y>
shows_text_around() { shows_text_in "$1" $(($2 - 20)) $(($3 - 8)) 40 16; } # <window> <x> <y>
# The look of the part around <x> <y> of <window> differs from <look> and shows text: a view
# changed there.
changed_around() { # <window> <x> <y> <look>
  local now
  now=$(look_around_in "$1" "$2" "$3") && [ "$now" != "$4" ] && [ "${now%% *}" -ge 20 ]
}

# Ends the host with SIGTERM and prints what it took after <title>; fails when it does not end
# within <seconds> or with a status other than 0.
end_host() { # <seconds> <title>
  local t0=$EPOCHREALTIME code
  kill -TERM "$pid"
  if ! ends_within "$1"; then
    echo "$2: the host still runs $1 s after SIGTERM"
    stop
    return 1
  fi
  wait "$pid"
  code=$?
  echo "$2: SIGTERM ended the host after $(seconds_since "$t0") s"
  [ "$code" = 0 ] || { echo "$2: the host ended with status $code"; return 1; }
}
