#!/usr/bin/env bash
# A logout or shutdown while the desktop's own file chooser is open: the Standalone writes its
# settings (the plug-in's state and the window's place) at once, ends (within the bounds of
# standalone_user.sh) and closes the chooser with it. The desktop's chooser is a program of its own (zenity, which the
# framework starts when it finds it), no dialog inside the application that a quit could close.
# The user opens the MIDI converter's "Open MIDI file..." (the page's first pattern row,
# "Import"), whose chooser the application waits for; a stand-in for zenity, first in the PATH,
# stays open until it is ended, as the real one does until the user answers.
# The user is larkmoor_x_user: clicks through the X server (and, while the test waits for what a
# click does, a message that makes the application read what the display has sent). Run under a
# virtual display without a window manager (tests/support/isolate.sh --display).
set -u
app="$1"
name="$2"
x_user="$3"
move_window="$4"
settings="$HOME/.config/$name.settings"
# Starts, and the wait for the chooser, may take a while on a busy machine.
deadline_seconds=60

# Places in the window, which keeps one size (checked at each start): the "Sequencer" tab, the
# first pattern row's "Import", and the converter's "Open MIDI file...".
window_size="1102 x 712"
sequencer_tab=(888 74)
import_button=(1036 272)
open_midi_file=(855 676)

chooser_pid_file="$HOME/desktop-chooser.pid"
# The stand-in comes first in the PATH the application starts with.
start_path="$HOME/desktop:$PATH"

source "$(dirname "$0")/standalone_user.sh"

# The desktop's chooser as the framework starts it: it says it is open and stays so until ended.
mkdir -p "$HOME/desktop" "$(dirname "$settings")"
cat >"$HOME/desktop/zenity" <<EOF
#!/bin/sh
echo \$\$ >"$chooser_pid_file"
exec sleep 600
EOF
chmod +x "$HOME/desktop/zenity"

new_installation || exit 1

# The user moves the window first: the clicks after it come to the application behind the move,
# so the place it keeps is the new one by the time the chooser is open.
x=13 y=7
start || exit 1
"$move_window" "$window" "$x" "$y" || { stop; exit 1; }
"$x_user" click "$window" "${sequencer_tab[@]}" || { stop; exit 1; }
click_and_await "${import_button[@]}" "${open_midi_file[@]}" || { echo "the converter did not show"; stop; exit 1; }
"$x_user" click "$window" "${open_midi_file[@]}" || { stop; exit 1; }
if ! await_file "$chooser_pid_file"; then
  echo "\"Open MIDI file...\" started no desktop chooser"
  stop
  exit 1
fi
chooser=$(cat "$chooser_pid_file")

status=0
quit_and_check_settings "SIGTERM with the desktop's chooser open" TERM "$x" "$y" || status=1
# Ended, the chooser may stay a while as an entry of the process table that no parent has collected.
state=$(ps -o stat= -p "$chooser")
if [ -n "$state" ] && [ "${state:0:1}" != Z ]; then
  echo "the desktop's chooser is still open"
  status=1
  kill "$chooser"
fi
exit $status
