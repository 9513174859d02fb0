#!/usr/bin/env bash
# A host without a display outlives an X server at ":0". A host started with no display named (no
# DISPLAY: a render over SSH or by a service, a headless session host) runs the plug-in without
# its window; the framework, asked for a screen with no display named, connects to ":0" by itself,
# and Xlib ends the whole process once that server ends. The plug-in connects to no X server
# there: it holds no connection to ":0", and the host still answers and ends with status 0 on
# SIGTERM after that server has ended. Nor does the plug-in write the host's environment: DISPLAY
# stays unset in the host, and in a child the host starts, after the plug-in is loaded and runs; so
# it does after a host merely loads the modules of the other formats (VST3, VST 2).
# ":0" is an X server of the test's own: the test runs in a mount and network namespace of its own
# (the network namespace keeps the server's abstract socket private, a /tmp of the namespace's own
# its socket file and lock; what the test uses below the system's /tmp is bound back into it), so
# no display of the machine's is reached or ended. The server notes every client that connects.
# One row per LV2 build given, each in larkmoor_lv2_headless_host, each its own first start; one
# per module given after "--", each loaded by larkmoor_module_environment.
#
#   headless_host_outlives_x_server.sh <headless host> <module loader> <variant>=<bundle>|<uri>...
#       [-- <format>=<module file>...]
#
# Exits with 77 (skipped) where the machine lets the test make no namespace.
set -u
skipped=77

if [ "${LARKMOOR_OWN_NAMESPACE:-}" != 1 ]; then
  for how in "--mount --net" "--user --map-root-user --mount --net"; do
    # shellcheck disable=SC2086
    if unshare $how --fork true 2>/dev/null; then
      # shellcheck disable=SC2086
      exec unshare $how --fork env LARKMOOR_OWN_NAMESPACE=1 bash "$0" "$@"
    fi
  done
  echo "skipped: this machine lets the test make no mount and network namespace (unshare needs root or user" \
    "namespaces), and without one the X server at \":0\" would be the machine's"
  exit $skipped
fi

host="$1"
loader="$2"
shift 2
deadline_seconds=60
# A live host answers within milliseconds.
ping_seconds=5
sigterm_seconds=10
# How long the host must go on answering after the X server ended. A host holding a connection to
# it ended 0.85 s after it on an idle machine (Xlib's I/O error handler, "X connection to :0.0
# broken"); five times that on two busy cores tells it from one that runs on.
outlive_seconds=5

# Time in microseconds, counted without starting a program: the waits look often.
now_us() { echo "${EPOCHREALTIME//[.,]/}"; }
# Microseconds since <start> as seconds ("1.25").
seconds_since() { # <start>
  local us=$(($(now_us) - $1))
  printf '%d.%02d' $((us / 1000000)) $((us % 1000000 / 10000))
}
# Whether less than <seconds> have passed since <start>.
before() { # <start> <seconds>
  (($(now_us) - $1 < $2 * 1000000))
}

# A /tmp of the namespace's own, with the folders of the system's /tmp that the test uses (its own
# HOME, the build and the sources when they lie there) bound back at their places.
private_tmp() {
  local staging="$HOME/namespace-tmp" path top
  declare -A kept=()
  mount --make-rprivate / && mkdir -p "$staging" && mount -t tmpfs tmpfs "$staging" || return 1
  for path in "$HOME" "$host" "$loader" "$0" "$@"; do
    [ "$path" = "--" ] && continue
    path=${path#*=}
    path=$(realpath -m "${path%|*}")
    [[ "$path" == /tmp/* ]] || continue
    top=${path#/tmp/}
    top=${top%%/*}
    [ -n "${kept[$top]:-}" ] && continue
    kept[$top]=1
    mkdir "$staging/$top" && mount --bind "/tmp/$top" "$staging/$top" || return 1
  done
  mount --move "$staging" /tmp
}
private_tmp "$@" || { echo "could not give the namespace a /tmp of its own"; exit 1; }
trap '' PIPE

xserver=""
host_pid=""
# The host's standard input and output, kept open here: bash drops the coprocess's own once it ends.
to_host=""
from_host=""

# Starts the X server at ":0" and waits until it takes clients.
start_x_server() {
  rm -f "$HOME/x-ready"
  Xvfb :0 -audit 4 -nolisten tcp -screen 0 640x480x24 -displayfd 3 3>"$HOME/x-ready" 2>"$HOME/x-server.log" &
  xserver=$!
  local end=$((SECONDS + deadline_seconds))
  until [ -s "$HOME/x-ready" ]; do
    [ $SECONDS -lt $end ] && kill -0 "$xserver" 2>/dev/null || { echo "the X server at \":0\" did not start"; return 1; }
    sleep 0.05
  done
}

# Sends <line> and waits at most ping_seconds for the host's answer, which begins with <answer>;
# prints it.
ask_host() { # <line> <answer>
  local answer
  echo "$1" >&"$to_host" 2>/dev/null || return 1
  read -r -t "$ping_seconds" answer <&"$from_host" || return 1
  [[ "$answer" == "$2"* ]] || return 1
  echo "$answer"
}

ping_host() { ask_host ping pong; }

# What a host that named no display still holds once the plug-in is loaded.
unchanged_environment="host: unset; child: unset"

# The host's end: "<status>", once it has ended.
host_status() {
  wait "$host_pid" 2>/dev/null
  echo $?
}

# The environment a host reported, <seen>, against the one it started with; <changer> names what
# would have changed it. Prints the row's line and fails when they differ.
environment_unchanged() { # <title> <seen> <changer>
  if [ "$2" = "$unchanged_environment" ]; then
    echo "$1: the host's environment is as it was ($2)"
  else
    echo "$1: $3 changed the host's environment (${2:-nothing reported})"
    return 1
  fi
}

# Fails when the process <pid> connected to the X server at ":0".
connected_to_no_x_server() { # <title> <pid>
  if grep -q "connected from .*pid=$2 )" "$HOME/x-server.log"; then
    echo "$1: the host connected to the X server at \":0\", with no display named"
    return 1
  fi
  echo "$1: the host holds no connection to the X server at \":0\""
}

row() { # <variant> <bundle> <uri>
  local title="variant \"$1\"" bundle=$2 uri=$3 ok=0 line t0 home answers=0 status environment
  start_x_server || return 1
  home=$(mktemp -d "$HOME/host-XXXXXX")
  coproc HOST { exec env -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" TMPDIR="$home" "$host" "$bundle" "$uri" 2>"$home/host.err"; }
  host_pid=$HOST_PID
  exec {to_host}>&"${HOST[1]}" {from_host}<&"${HOST[0]}"
  if ! read -r -t "$deadline_seconds" line <&"$from_host" || [ "$line" != "host ready" ]; then
    echo "$title: the host did not load the plug-in: $(cat "$home/host.err")"
    kill -KILL "$host_pid" 2>/dev/null
    host_status >/dev/null
    kill "$xserver"
    wait "$xserver"
    return 1
  fi
  ping_host >/dev/null || { echo "$title: the host did not answer with the plug-in loaded"; ok=1; }
  environment=$(ask_host environment environment)
  environment_unchanged "$title" "${environment#environment }" "the plug-in" || ok=1
  connected_to_no_x_server "$title" "$host_pid" || ok=1

  kill -TERM "$xserver"
  wait "$xserver"
  t0=$(now_us)
  while before "$t0" "$outlive_seconds"; do
    ping_host >/dev/null || break
    answers=$((answers + 1))
    sleep 0.1
  done
  if before "$t0" "$outlive_seconds"; then
    echo "$title: the host stopped answering $(seconds_since "$t0") s after the X server ended" \
      "(status $(host_status); $(tail -n 1 "$home/host.err"))"
    return 1
  fi
  echo "$title: the host answered $answers pings over the $outlive_seconds s after the X server ended"

  t0=$(now_us)
  kill -TERM "$host_pid"
  while kill -0 "$host_pid" 2>/dev/null && before "$t0" "$sigterm_seconds"; do sleep 0.02; done
  if kill -0 "$host_pid" 2>/dev/null; then
    echo "$title: the host still runs $sigterm_seconds s after SIGTERM"
    kill -KILL "$host_pid"
    wait "$host_pid" 2>/dev/null
    return 1
  fi
  status=$(host_status)
  echo "$title: SIGTERM ended the host after $(seconds_since "$t0") s with status $status"
  [ "$status" = 0 ] || ok=1
  return $ok
}

# A host with no display named loads the module <file> of <format> (and calls none of its entries):
# the host's environment stays as it was, and nothing connects to the X server at ":0".
module_row() { # <format> <file>
  local title="$1 module $(basename "$2")" ok=0 seen loader_pid
  start_x_server || return 1
  env -u DISPLAY -u WAYLAND_DISPLAY "$loader" "$2" >"$HOME/loader.out" 2>"$HOME/loader.err" &
  loader_pid=$!
  wait "$loader_pid" || { echo "$title: the module did not load: $(cat "$HOME/loader.err")"; ok=1; }
  seen=$(cat "$HOME/loader.out")
  environment_unchanged "$title" "$seen" "loading the module" || ok=1
  connected_to_no_x_server "$title" "$loader_pid" || ok=1
  kill "$xserver"
  wait "$xserver"
  return $ok
}

status=0
lv2_rows=0
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  variant=${1%%=*}
  bundle=${1#*=}
  row "$variant" "${bundle%|*}" "${1##*|}" || status=1
  lv2_rows=$((lv2_rows + 1))
  shift
done
[ $lv2_rows -gt 0 ] || { echo "no LV2 plug-in was given"; exit 1; }
[ $# -gt 0 ] && shift
for module in "$@"; do
  module_row "${module%%=*}" "${module#*=}" || status=1
done
exit $status
