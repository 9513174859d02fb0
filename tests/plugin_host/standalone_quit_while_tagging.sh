#!/usr/bin/env bash
# A start that must tag many presets (a library copied into the presets folder) shows its window
# first and tags them behind it; a logout's or shutdown's signal meanwhile ends it as at any other
# time: the settings (the plug-in's state and the window's place) written at once, the process
# ended (within the bounds of standalone_user.sh), and the tag database as the last whole scan
# left it. The next start, which finds the same presets to tag, is the same.
# The presets are 20,000 of the flavour's start page as the page writer writes it, in packages of
# 100 (larkmoor_import_text presets), new to a database that holds the one preset of a new
# installation: their tagging takes seconds, far longer than the window takes to show.
# Run under a virtual display without a window manager (tests/support/isolate.sh --display).
set -u
app="$1"
name="$2"
x_user="$3"
move_window="$4"
import_text="$5"
settings="$HOME/.config/$name.settings"
presets_to_tag=20000
# Starts may take a while on a busy machine.
deadline_seconds=60
window_size="1102 x 712"

source "$(dirname "$0")/standalone_user.sh"

mkdir -p "$(dirname "$settings")"
new_installation || exit 1
"$import_text" presets "$presets/Library" "$presets_to_tag" || exit 1
database="$presets/fileData.xml"
written=$(cksum <"$database")

# Starts, checks that the window shows before the tag database is written, moves the window to
# <x>,<y> and ends the application with SIGTERM; checks the quit and that the stopped scan wrote
# nothing.
start_and_quit() { # <title> <x> <y>
  local title=$1 x=$2 y=$3 t0 ok=0
  t0=$EPOCHREALTIME
  start || return 1
  echo "$title: the window showed after $(seconds_since "$t0") s"
  if [ "$(cksum <"$database")" != "$written" ]; then
    echo "$title: the tag database was written before the window showed"
    stop
    return 1
  fi
  "$move_window" "$window" "$x" "$y" || { stop; return 1; }
  quit_and_check_settings "$title" TERM "$x" "$y" || ok=1
  [ "$(cksum <"$database")" = "$written" ] || { echo "$title: the stopped scan wrote the tag database"; ok=1; }
  return $ok
}

status=0
start_and_quit "the first start with the presets to tag" 13 7 || status=1
start_and_quit "the start after it" 29 11 || status=1
exit $status
