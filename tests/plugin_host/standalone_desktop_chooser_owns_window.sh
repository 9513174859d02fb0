#!/usr/bin/env bash
# The desktop's own file chooser (zenity, a program of its own, which the framework starts when
# it finds it) owns the Standalone's window while it is open, as the framework's own chooser does:
#  - a click on the window behind it does nothing: a second "Export" opens no second chooser, and
#    "Edit chords" does not leave the patch list the export was asked for from;
#  - the window closed in the moment a chooser starts ends the application, and the chooser with it.
# It also reports what the wait for the chooser costs the message thread, against the idle window.
# The user is larkmoor_x_user (clicks through the X server); the chooser is the real zenity, moved
# aside so that the clicks reach the window behind it. Run under a virtual display without a window
# manager (tests/support/isolate.sh --display).
set -u
app="$1"
name="$2"
x_user="$3"
move_window="$4"
settings="$HOME/.config/$name.settings"
deadline_seconds=60
cpu_seconds=3


# Places in the window, which keeps one size (checked at each start): the first start's welcome
# ("Start with example chords"), the review's "OK", and on the patch list the side panel's
# "Export" and "Edit chords" and its "Search" heading.
window_size="902 x 562"
example_chords=(490 532)
review_ok=(833 526)
export_button=(52 526)
edit_chords=(277 526)
search_heading=(190 78)
chooser_title="Select MIDI export directory..."
# Where the chooser is moved to: beside the window, which it covers where it opens.
chooser_aside=(1100 0)

chooser_log="$HOME/choosers-started"

source "$(dirname "$0")/standalone_user.sh"

# Every chooser the application starts is noted, then is the real one.
noted_desktop_chooser "$chooser_log" || exit 1
start_path=$with_zenity

serve_desktop_names

choosers_started() { [ -e "$chooser_log" ] && wc -l <"$chooser_log" || echo 0; }

# Waits until the chooser started as number <count> shows its window; sets chooser and
# chooser_window.
await_chooser() { # <count>
  local end=$((SECONDS + deadline_seconds))
  while [ $SECONDS -lt $end ] && kill -0 "$pid" 2>/dev/null; do
    "$x_user" wake "$window"
    if [ "$(choosers_started)" -ge "$1" ]; then
      chooser=$(sed -n "${1}p" "$chooser_log")
      chooser_window=$(xwininfo -root -tree | grep "\"$chooser_title\": (" | head -n 1 | awk '{print $1}')
      [ -n "$chooser_window" ] && return 0
    fi
    sleep 0.05
  done
  return 1
}

# The message thread's CPU time over cpu_seconds, in milliseconds per second.
message_thread_ms_per_second() {
  local ticks=$(getconf CLK_TCK) before after
  before=$(awk '{print $14 + $15}' "/proc/$pid/task/$pid/stat")
  sleep "$cpu_seconds"
  after=$(awk '{print $14 + $15}' "/proc/$pid/task/$pid/stat")
  echo $(((after - before) * 1000 / ticks / cpu_seconds))
}

# Ends when the process ended within end_seconds; else stops it.
ended_within_bound() {
  ends_within "$end_seconds" || { stop; return 1; }
  wait "$pid"
}

# From the first start's welcome to the patch list of the example chords.
start_on_the_patch_list() {
  start || return 1
  click_and_await "${example_chords[@]}" "${review_ok[@]}" || { echo "the welcome did not lead to the review"; return 1; }
  click_and_await "${review_ok[@]}" "${export_button[@]}" || { echo "\"OK\" did not show the patch list"; return 1; }
}

status=0

# Clicks behind the open chooser.
start_on_the_patch_list || { stop; exit 1; }
patch_list=$(look_around "${search_heading[@]}")
"$x_user" click "$window" "${export_button[@]}"
await_chooser 1 || { echo "\"Export\" started no desktop chooser"; stop; exit 1; }
"$x_user" place "$chooser_window" "${chooser_aside[@]}"
waiting_ms=$(message_thread_ms_per_second)
"$x_user" click "$window" "${export_button[@]}"
"$x_user" click "$window" "${edit_chords[@]}"
# Answered once the application has handled the clicks.
place=$(xwininfo -id "$window" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4} END {print x, y}')
# shellcheck disable=SC2086
"$move_window" "$window" $place || { stop; exit 1; }
if [ "$(choosers_started)" -ne 1 ]; then
  echo "a click on \"Export\" behind the open chooser opened another one ($(choosers_started) started)"
  status=1
fi
# The user cancels the chooser: the window is the patch list again, as it was before "Export".
kill -TERM "$chooser"
end=$((SECONDS + deadline_seconds))
until [ "$(look_around "${search_heading[@]}")" = "$patch_list" ] || [ $SECONDS -ge $end ]; do
  "$x_user" wake "$window"
  sleep 0.05
done
if [ "$(look_around "${search_heading[@]}")" != "$patch_list" ]; then
  echo "the window does not show the patch list after the chooser: a click behind the chooser reached it"
  status=1
fi
idle_ms=$(message_thread_ms_per_second)
echo "the message thread: $waiting_ms ms per s while the chooser waits, $idle_ms ms per s idle afterwards"
end_normally

# The window closed in the moment "Export" starts its chooser. The start restores the patch list.
rm -f "$chooser_log"
start || exit 1
end=$((SECONDS + deadline_seconds))
until look=$(look_around "${export_button[@]}") && [ "${look%% *}" -ge 20 ]; do
  [ $SECONDS -lt $end ] || { echo "the patch list did not show again"; stop; exit 1; }
  "$x_user" wake "$window"
  sleep 0.05
done
"$x_user" click-close "$window" "${export_button[@]}"
if ended_within_bound; then
  echo "closed as the chooser started: ended"
else
  echo "still running $end_seconds s after the window was closed as its chooser started"
  status=1
fi
end_choosers_left_open "$chooser_log" || { echo "the desktop's chooser is still open"; status=1; }
exit $status
