#!/usr/bin/env bash
# A quit never waits on a background job whose work the quit discards: the Standalone with a large
# library, quit just after a page is saved into it through the desktop's own chooser, or while its
# start reads the library's tag database, writes its settings within settings_seconds of the quit
# and ends within end_seconds (the bounds a desktop gives a quit before it ends the process),
# whatever the unseen scan of the presets is doing meanwhile, and the tag database's file stays
# whole.
# The library: 200,000 presets with their tag database (larkmoor_import_text library, as in
# standalone_save_into_large_library.sh), made once for every run.
# The save: the page header's "Save", answered in the desktop's chooser (the real zenity, a child
# process of the application) with Return: "preset.pge" in the presets folder. The chooser is
# opened while the start's scan of the library runs. The quit (SIGTERM, or the window's close)
# follows 0.1, 0.5, 1 or 2 s after the saved preset is on the disk, while a scan runs. Each of these
# eight quits is made twice on the machine as it is, the save answered at once (the start's scan,
# which makes the save's too, still runs); and each delay once, by SIGTERM and by the close in
# turn, on the heap of a machine where the save's scan took half a minute at its first allocation
# after the chooser was started (larkmoor_slow_heap_after_fork, preloaded: a scan held there,
# longer than the bounds, is one that no look at a stop can end), the save answered once the
# start's scan has ended: twenty runs.
# The start's read: a quit (SIGTERM, the window's close) 0.2 to 1.4 s after the window shows, while
# the start's unseen job reads the database file (about 50 MB).
# Each run prints when the settings were on the disk, when the process ended and the processor time
# it took from the quit on (up to the last look at it before it ended); the last line counts the
# runs that missed a bound.
# The user is larkmoor_x_user (clicks, keys and the close through the X server). Run under a
# virtual display without a window manager (tests/support/isolate.sh --display).
set -u
app="$1"
name="$2"
x_user="$3"
move_window="$4"
import_text="$5"
slow_heap="$6"
presets_in_library=${7:-200000}
settings="$HOME/.config/$name.settings"
# Starts with a large library to read may take a while on a busy machine.
deadline_seconds=120
window_size="1102 x 712"
# Places in the window (1102 x 712): the "Sequencer" tab and the page header's "Save".
sequencer_tab=(888 74)
save_button=(1053 685)
quit_ways=(TERM close)
quits_after_save=(0.1 0.5 1 2)
quits_after_window=(0.2 0.6 1.0 1.4)
# The file whose existence turns the preloaded heap slow.
slow_heap_from="$HOME/slow-heap"

chooser_log="$HOME/choosers-started"

source "$(dirname "$0")/standalone_user.sh"

# Every chooser the application starts is noted, then is the real one.
noted_desktop_chooser "$chooser_log" || exit 1
start_path=$with_zenity

# The bounds of this quit, tighter than those of standalone_user.sh: a quit writes the settings
# within a tenth of a second and, with the scan stopping at its next look, ends within half a
# second on two busy cores; one that waits for a scan that does not reach a look waits as long as
# the scan is held.
settings_seconds=1
end_seconds=5

serve_desktop_names

# The user clicks the page header's "Save"; sets chooser once the desktop's chooser shows. Fails
# when none shows.
open_the_save_chooser() {
  local end=$((SECONDS + deadline_seconds))
  chooser=""
  "$x_user" click "$window" "${sequencer_tab[@]}" && "$x_user" click "$window" "${save_button[@]}" || return 1
  until chooser=$(xwininfo -root -children | grep -F '"Save as...": (' | awk '{print $1}') && [ -n "$chooser" ] &&
    xwininfo -id "$chooser" 2>/dev/null | grep -q "IsViewable"; do
    [ $SECONDS -lt $end ] || { echo "\"Save\" opened no desktop chooser \"Save as...\""; return 1; }
    pause 0.05
  done
  microseconds_now chooser_shown_us
}

# The user answers the chooser with Return; fails when it writes no preset. Shown, the chooser
# lists the folder before it takes keys: Return comes half a second after it showed at the soonest.
answer_the_save_chooser() {
  local now
  microseconds_now now
  ((now - chooser_shown_us >= 500000)) || pause "0.$(printf '%06d' $((500000 - (now - chooser_shown_us))))"
  "$x_user" key "$chooser" Return && await_file "$presets/preset.pge" ||
    { echo "the desktop's chooser saved no preset"; return 1; }
}

runs=0
missed=0
# Quits the application with <how> (a signal's name, or "close") and checks the bounds, the
# settings and that the tag database's file is whole; prints the figures led by <title>.
quit_and_check() { # <title> <how> <x> <y>
  local title=$1 how=$2 ok=0 at_quit="" last=""
  note_processor_time() { processor_ms last; }
  processor_ms at_quit
  last=$at_quit
  quit_and_check_settings "$title" "$how" "$3" "$4" note_processor_time || ok=1
  echo "$title: $((last - at_quit)) ms of processor time after the quit"
  [[ "$(tail -c 12 "$database" | tr -d '\r\n')" == *"</files>" ]] ||
    { echo "$title: the tag database's file is not whole"; ok=1; }
  runs=$((runs + 1))
  [ $ok = 0 ] || missed=$((missed + 1))
  return $ok
}

# One run: a start, a save during the start's scan, and the quit by <how> <delay> s after the saved
# preset is on the disk. With <preload> in LD_PRELOAD the save is answered once the start's scan has
# ended, and the heap turns slow for the save's scan.
save_and_quit() { # <how> <delay> [<preload>]
  local how=$1 delay=$2 heap=${3:+"the slow heap"} x=$((5 + RANDOM % 40)) y=$((5 + RANDOM % 40))
  local title="${how/TERM/SIGTERM} $delay s after a save${heap:+ ($heap)}"
  rm -f "$slow_heap_from" "$presets/preset.pge"
  SLOW_HEAP_FROM=$slow_heap_from LD_PRELOAD=${3:-} start || return 1
  if ! "$move_window" "$window" "$x" "$y" || ! open_the_save_chooser || { [ -n "$heap" ] && ! await_start_scan; }; then
    echo "$title: cannot go on"
    stop
    return 1
  fi
  [ -z "$heap" ] || touch "$slow_heap_from"
  answer_the_save_chooser || { echo "$title: cannot go on"; stop; return 1; }
  pause "$delay"
  scanning || echo "$title: the scan had ended before the quit"
  quit_and_check "$title" "$how" "$x" "$y"
}

# One run: a start and the quit by <how> <delay> s after its window shows, while it reads the tag
# database's file.
quit_while_reading() { # <how> <delay>
  local how=$1 delay=$2 x=$((5 + RANDOM % 40)) y=$((5 + RANDOM % 40))
  local title="${how/TERM/SIGTERM} $delay s after the window showed, the database being read"
  start || return 1
  "$move_window" "$window" "$x" "$y" || { stop; return 1; }
  pause "$delay"
  scanning || echo "$title: the start's scan had ended before the quit"
  quit_and_check "$title" "$how" "$x" "$y"
}

mkdir -p "$(dirname "$settings")"
new_installation || exit 1
database="$presets/fileData.xml"
"$import_text" library "$presets" "$presets_in_library" || exit 1

status=0
for i in "${!quits_after_save[@]}"; do
  for how in TERM close TERM close; do
    save_and_quit "$how" "${quits_after_save[$i]}" || status=1
  done
  save_and_quit "${quit_ways[$((i % 2))]}" "${quits_after_save[$i]}" "$slow_heap" || status=1
done
for i in "${!quits_after_window[@]}"; do
  quit_while_reading "${quit_ways[$((i % 2))]}" "${quits_after_window[$i]}" || status=1
done
echo "$missed of $runs runs missed a bound"
exit $status
