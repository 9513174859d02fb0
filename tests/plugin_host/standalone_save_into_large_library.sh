#!/usr/bin/env bash
# A page saved into the presets folder of a large library leaves the Standalone's window live, and
# a quit just after such a save ends the application as at any other time.
# The library: <presets> presets (200,000 unless given) in packages of 100, which the tag database
# holds with eleven tags each, as many as the start page's, of a category of their own and their
# package's, so that the save of the start page brings the browser new categories (as a save into
# a library of other tags does) and it builds its tag list again (larkmoor_import_text library).
# The page: every start shows the fullest page a user can make (larkmoor_import_text fullest-page
# puts its state into the settings), so that the save and the state each quit writes are as large
# as they get.
# The save: the user saves the page (the page header's "Save", the framework's own chooser "Save
# as..." answered with Return: "preset.pge" in the presets folder), once the start's scan of the
# library has ended; the save's scan then lists the library on a thread of its own and the browser
# takes its new database.
# The cases:
#   the message thread's longest busy stretch from the answer until the saved preset is in the tag
#   database and the browser has taken it: the thread looked at every hundredth of a second, busy
#   from a look that finds it running (or waiting for a core) for as long as the next looks find it
#   so and it has not gone to sleep (nor waited for the disk) in between; the processor time it
#   took in the stretch within busy_cpu_seconds (its time on the clock is printed too: on busy
#   cores it also holds the time other programs took);
#   a quit 0.5 s after the saved preset is on the disk, while the save's scan runs, by SIGTERM and
#   by the window's close: the settings written and the process ended within the bounds of
#   standalone_user.sh, the save's scan ended within scan_seconds of the quit (when the window
#   went is printed too), the tag database's file as it was.
# The user is larkmoor_x_user (clicks, keys and the close through the X server). Run under a
# virtual display without a window manager (tests/support/isolate.sh --display).
set -u
app="$1"
name="$2"
x_user="$3"
move_window="$4"
import_text="$5"
presets_in_library=${6:-200000}
settings="$HOME/.config/$name.settings"
# Starts with a large library to read may take a while on a busy machine.
deadline_seconds=120
window_size="1102 x 712"
# Places in the window (1102 x 712): the "Sequencer" tab and the page header's "Save".
sequencer_tab=(888 74)
save_button=(1053 685)
# The bounds, five times what two busy cores take: the processor time of the message thread's
# longest busy stretch (at most 0.06 s: the save itself, the window drawn again after the chooser,
# the browser's tag list built again) and the time from a quit until the save's scan has ended (at
# most 0.4 s: the quit reaches the message thread, and the scan's next look sees it). A release of
# the replaced database on the message thread takes it most of a second of processor time and
# more; a scan that goes on after the quit looks at every entry it did not list (a look at the
# disk each) and publishes, seconds on any machine, while the window waits for it.
busy_cpu_seconds=0.3
scan_seconds=2
# How long after the saved preset is on the disk the quits come.
quit_after_save_seconds=0.5
# How many looks at the message thread in a row, once the browser can have the saved preset, find
# it asleep: it has done what the scan's end gave it.
asleep_looks=10

source "$(dirname "$0")/standalone_user.sh"

serve_desktop_names

start_without_zenity

# Saves the page as the user does, up to the chooser's answer; the file reference is touched just
# before the answer.
save_page() { # <reference>
  local chooser="" end=$((SECONDS + deadline_seconds))
  "$x_user" click "$window" "${sequencer_tab[@]}" && "$x_user" click "$window" "${save_button[@]}" || return 1
  until chooser=$(xwininfo -root -children | grep -F '"Save as...": (' | awk '{print $1}') && [ -n "$chooser" ]; do
    [ $SECONDS -lt $end ] || { echo "\"Save\" opened no chooser \"Save as...\""; return 1; }
    pause 0.05
  done
  touch "$1"
  "$x_user" key "$chooser" Return
}

# Looks at the application's message thread (its main thread) every hundredth of a second until
# the saved preset is in the tag database file, the save's scan has ended and the thread has been
# found asleep asleep_looks times in a row. Sets busy_cpu_ns to the most processor time
# (nanoseconds) it took in one busy stretch (from the first look of the stretch to its last),
# busy_us to that stretch's time on the clock (microseconds), looks, and cpu_ns to its processor
# time meanwhile.
watch_message_thread() { # <reference>
  local key value state sleeps cpu now since="" since_cpu=0 last_sleeps="" first_cpu="" asleep=0 written=0 end
  busy_cpu_ns=0
  busy_us=0
  looks=0
  microseconds_now now
  end=$((now + deadline_seconds * 1000000))
  while ((now < end)); do
    state=""
    sleeps=""
    while read -r key value _; do
      case $key in
        State:) state=$value ;;
        voluntary_ctxt_switches:) sleeps=$value ;;
      esac
    done 2>/dev/null <"/proc/$pid/task/$pid/status"
    if ! read -r cpu _ 2>/dev/null <"/proc/$pid/task/$pid/schedstat" || [ -z "$state" ] || [ -z "$sleeps" ]; then
      kill -0 "$pid" 2>/dev/null || return 1
      # The file changed while it was read in pieces and a line went missing: the next look.
      pause 0.01
      microseconds_now now
      continue
    fi
    [ -n "$first_cpu" ] || first_cpu=$cpu
    cpu_ns=$((cpu - first_cpu))
    looks=$((looks + 1))
    if [ "$state" = R ]; then
      # Asleep in between (each sleep counts a voluntary switch), it began again at this look.
      if [ -z "$since" ] || [ "$sleeps" != "$last_sleeps" ]; then
        since=$now
        since_cpu=$cpu
      fi
      if ((cpu - since_cpu > busy_cpu_ns)); then
        busy_cpu_ns=$((cpu - since_cpu))
        busy_us=$((now - since))
      fi
      asleep=0
    elif [ "$state" = D ]; then
      # Waiting for the disk: neither busy nor done.
      since=""
      asleep=0
    else
      since=""
      asleep=$((asleep + 1))
    fi
    last_sleeps=$sleeps
    if [ $written = 0 ] && [ "$database" -nt "$1" ] && ! scanning; then
      grep -q 'fileName="preset.pge"' "$database" && written=1
      asleep=0
    fi
    [ $written = 1 ] && [ $asleep -ge $asleep_looks ] && return 0
    pause 0.01
    microseconds_now now
  done
  return 1
}

mkdir -p "$(dirname "$settings")"
new_installation || exit 1
database="$presets/fileData.xml"
microseconds_now t0
"$import_text" library "$presets" "$presets_in_library" || exit 1
microseconds_now now
as_seconds made $((now - t0))
echo "the library of $presets_in_library presets was made in $made s"
# Every start shows the fullest page.
"$import_text" fullest-page "$settings" || exit 1

# The save, in the running application, and the message thread after it.
save_and_watch() {
  local title="the save into the library" busy busy_cpu cpu
  save_page "$HOME/answer" || return 1
  if ! watch_message_thread "$HOME/answer"; then
    echo "$title: the saved preset did not reach the tag database"
    return 1
  fi
  as_seconds busy "$busy_us"
  as_seconds busy_cpu $((busy_cpu_ns / 1000))
  as_seconds cpu $((cpu_ns / 1000))
  echo "$title: the message thread's longest busy stretch took $busy_cpu s of processor time, $busy s on the clock" \
    "($looks looks; $cpu s of processor time in all)"
  within "$busy_cpu" "$busy_cpu_seconds" ||
    { echo "$title: busy for more than $busy_cpu_seconds s of processor time at a stretch"; return 1; }
}

# The user moves the window to <x>,<y> and saves the page; the application ends by <how> (a
# signal's name, or "close") quit_after_save_seconds after the saved preset is on the disk.
save_and_quit() { # <title> <how> <x> <y>
  local title=$1 how=$2 x=$3 y=$4 ok=0 before quit_at gone_us="" gone scan_end_us="" scan_end
  "$move_window" "$window" "$x" "$y" || return 1
  rm -f "$presets/preset.pge"
  before=$(cksum <"$database")
  save_page "$HOME/answer" || return 1
  await_file "$presets/preset.pge" || { echo "$title: the save wrote no preset"; return 1; }
  pause "$quit_after_save_seconds"
  scanning || { echo "$title: the save's scan had ended before the quit"; ok=1; }
  # Looked at while the quit runs (quit_and_check_settings's watch), and once after it: a scan or a
  # window found gone only then went at the latest then.
  note_scan_and_window_gone() {
    local at
    [ -z "$scan_end_us" ] && ! scanning && microseconds_now at && scan_end_us=$((at - quit_at))
    [ -z "$gone_us" ] && ! xwininfo -id "$window" >/dev/null 2>&1 && microseconds_now at && gone_us=$((at - quit_at))
  }
  microseconds_now quit_at
  quit_and_check_settings "$title" "$how" "$x" "$y" note_scan_and_window_gone || ok=1
  note_scan_and_window_gone
  as_seconds scan_end "$scan_end_us"
  if ((scan_end_us > scan_seconds * 1000000)); then
    echo "$title: the save's scan ended $scan_end s after the quit (bound: $scan_seconds s)"
    ok=1
  else
    echo "$title: the save's scan ended $scan_end s after the quit"
  fi
  as_seconds gone "$gone_us"
  echo "$title: the window went after ${gone:-more than $end_seconds} s"
  [ "$(cksum <"$database")" = "$before" ] || { echo "$title: the stopped scan wrote the tag database"; ok=1; }
  return $ok
}

# Two starts, each once the start's scan of the library has ended: a save and the message thread
# after it, then the quit by SIGTERM after a second save; the quit by the window's close after a
# save.
status=0
if start && await_start_scan; then
  save_and_watch || status=1
  save_and_quit "a quit by SIGTERM $quit_after_save_seconds s after a save" TERM 13 7 || status=1
else
  status=1
fi
stop
if start && await_start_scan; then
  save_and_quit "the window closed $quit_after_save_seconds s after a save" close 29 11 || status=1
else
  status=1
fi
stop
exit $status
