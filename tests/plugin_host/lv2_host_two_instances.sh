#!/usr/bin/env bash
# Two instances of the product in one host, each window inside a host window of its own, as a host
# with the plug-in on two tracks shows them: while one instance shows a dialog, a click in the
# other's window acts, or tells why it cannot.
# The host is larkmoor_lv2_ui_host with two instances (the first one opened shows the first start's
# welcome on a new installation); the user is larkmoor_x_user (clicks and keys through the X
# server). Two runs:
# - with the desktop's chooser (the real zenity in the PATH), on a new installation: beside the
#   first window's welcome, the second window's "Load factory chord progression" opens its chooser;
#   beside that chooser, the first window's welcome leads on to the patch list; beside the chooser
#   of the patch list's "Export", the second window's click opens its own: both are open at once;
# - with the framework's own chooser (no zenity in the PATH), which the process shows one at a
#   time: beside the first window's, a click in the second window tells why nothing opens
#   ("Attention"), the chooser stays usable meanwhile (Escape closes it) and the notice closes with
#   it; a notice also closes with the window it was shown over, while the chooser stays open.
# Run under a virtual display without a window manager (tests/support/isolate.sh --display).
#
#   lv2_host_two_instances.sh <host> <x_user> <bundle>|<uri>
set -u
host="$1"
x_user="$2"
bundle=${3%|*}
uri=${3##*|}

deadline_seconds=60
# A click's answer (a chooser, a view, a notice) shows within 2 s on two busy cores; one that does
# nothing is told by a wait five times as long. Each wait prints what it took.
answer_seconds=10

# Places in the plug-in window of the product as a start shows it: the first start's welcome (its
# title, its "Start with example chords"), the example's review (its "OK"), the patch list (its
# "Export"), and the page a start without the welcome shows (its "Load factory chord progression").
welcome_title=(87 40 255 30)
example_chords=(489 481)
review_ok=(832 475)
export_button=(51 475)
load_factory=(155 402)
factory_chooser_title="Choose a chord progression..."
export_chooser_title="Select MIDI export directory..."
notice_title="Attention"
# The file whose absence makes a start show the welcome.
welcome_marker=wasShownAtLeastOnce.dat
# Where the second host window goes: beside the first (900 x 510), on the screen (1280 x 1024);
# where the desktop's choosers go: off the screen, clear of both.
second_place=(380 514)
aside=(1300 0)

chooser_log="$HOME/choosers-started"

source "$(dirname "$0")/standalone_user.sh"

# The PATH with the desktop's chooser, whose every start is noted, and one without it, with which
# the framework uses its own chooser.
noted_desktop_chooser "$chooser_log" || exit 1

source "$(dirname "$0")/lv2_ui_host_windows.sh"

# Starts the host with two instances and <path> as its PATH (start_host). The host's output may
# hold the framework's alert sounds (bell characters) before a line.
start_two() { start_host 2 "$HOME" "$1"; } # <path>

window_named() { xwininfo -root -children | grep -qF "\"$1\": ("; }
window_gone() { ! window_named "$1"; }
id_of_window_named() { xwininfo -root -children | grep -F "\"$1\": (" | awk '{print $1; exit}'; }
# At least <count> desktop's choosers have started, and one named <title> shows: it is moved aside,
# off the screen, as a user drags it out of the way.
chooser_started() { # <count> <title>
  local started=0
  [ -f "$chooser_log" ] && started=$(wc -l <"$chooser_log")
  [ "$started" -ge "$1" ] && window_named "$2" && "$x_user" place "$(id_of_window_named "$2")" "${aside[@]}"
}
# From the first window's welcome through the example's review to its patch list.
to_patch_list() {
  local before
  await shows_text_in "${windows[0]}" "${welcome_title[@]}" || { echo "the first window showed no welcome"; return 1; }
  before=$("$x_user" look "${windows[0]}" $((review_ok[0] - 20)) $((review_ok[1] - 8)) 40 16)
  "$x_user" click "${windows[0]}" "${example_chords[@]}"
  await changed_around "${windows[0]}" "${review_ok[@]}" "$before" || { echo "the welcome did not lead on"; return 1; }
  before=$("$x_user" look "${windows[0]}" $((export_button[0] - 20)) $((export_button[1] - 8)) 40 16)
  "$x_user" click "${windows[0]}" "${review_ok[@]}"
  await changed_around "${windows[0]}" "${export_button[@]}" "$before" || { echo "\"OK\" did not show the patch list"; return 1; }
}

# Closes, with Escape, each of the windows named <title...> that is still open; fails when one
# stays.
close_dialogs_left_open() { # <title...>
  local title
  for title in "$@"; do
    window_named "$title" || continue
    "$x_user" key "$(id_of_window_named "$title")" Escape
    await window_gone "$title" || { echo "\"$title\" stayed open"; return 1; }
  done
}

status=0
fail() {
  echo "$1"
  status=1
}

# With the desktop's chooser, on a new installation.
rm -f "$chooser_log"
start_two "$with_zenity" || exit 1
await shows_text_in "${windows[0]}" "${welcome_title[@]}" || { echo "the first window showed no welcome"; stop; exit 1; }
await shows_text_around "${windows[1]}" "${load_factory[@]}" || {
  echo "the second window showed no \"Load factory chord progression\""
  stop
  exit 1
}
"$x_user" click "${windows[1]}" "${load_factory[@]}"
second_chooser=""
if await_within "$answer_seconds" chooser_started 1 "$factory_chooser_title"; then
  echo "beside the first window's welcome, the second window's click opened its chooser after $waited s"
  second_chooser=$(head -n 1 "$chooser_log")
else
  fail "beside the first window's welcome, a click in the second window did nothing"
fi
# The first window's welcome leads on to its patch list, beside the second window's chooser.
before=$("$x_user" look "${windows[0]}" $((review_ok[0] - 20)) $((review_ok[1] - 8)) 40 16)
"$x_user" click "${windows[0]}" "${example_chords[@]}"
if await_within "$answer_seconds" changed_around "${windows[0]}" "${review_ok[@]}" "$before"; then
  [ -n "$second_chooser" ] && echo "beside the second window's chooser, the first window's welcome led on after $waited s"
  before=$("$x_user" look "${windows[0]}" $((export_button[0] - 20)) $((export_button[1] - 8)) 40 16)
  "$x_user" click "${windows[0]}" "${review_ok[@]}"
  await changed_around "${windows[0]}" "${export_button[@]}" "$before" || fail "\"OK\" did not show the patch list"
else
  fail "beside the second window's chooser, a click on the first window's welcome did nothing"
  stop
  exit 1
fi
# The second window's chooser, cancelled, leaves its window; the first window's "Export" opens a
# chooser, and beside it the second window's click opens its own.
if [ -n "$second_chooser" ]; then
  kill "$second_chooser"
  await window_gone "$factory_chooser_title" || fail "the second window's chooser stayed"
fi
started=0
[ -f "$chooser_log" ] && started=$(wc -l <"$chooser_log")
"$x_user" click "${windows[0]}" "${export_button[@]}"
await chooser_started $((started + 1)) "$export_chooser_title" || { echo "\"Export\" opened no chooser"; stop; exit 1; }
"$x_user" click "${windows[1]}" "${load_factory[@]}"
if await_within "$answer_seconds" chooser_started $((started + 2)) "$factory_chooser_title"; then
  echo "beside the first window's chooser, the second window's click opened its own after $waited s"
  window_named "$export_chooser_title" || fail "the first window's chooser closed"
else
  fail "beside the first window's chooser, a click in the second window did nothing"
fi
end_host "$end_seconds" "with the desktop's choosers" || status=1
end_choosers_left_open "$chooser_log" || fail "a desktop's chooser is still open"

# With the framework's own chooser, and the welcome once more: the first window goes on to its
# patch list, whose "Export" opens the framework's chooser.
find "$HOME" -name "$welcome_marker" -delete
start_two "$without_zenity" || exit 1
to_patch_list || { stop; exit 1; }
await shows_text_around "${windows[1]}" "${load_factory[@]}" || {
  echo "the second window showed no \"Load factory chord progression\""
  stop
  exit 1
}
"$x_user" click "${windows[0]}" "${export_button[@]}"
await window_named "$export_chooser_title" || { echo "the first window's \"Export\" opened no chooser"; stop; exit 1; }
"$x_user" click "${windows[1]}" "${load_factory[@]}"
if await_within "$answer_seconds" window_named "$notice_title"; then
  echo "beside the first window's chooser, the second window's click told why after $waited s"
  # The chooser stays usable beside the notice: Escape closes it, and the notice goes with it.
  "$x_user" key "$(id_of_window_named "$export_chooser_title")" Escape
  if await_within "$answer_seconds" window_gone "$export_chooser_title"; then
    await_within "$answer_seconds" window_gone "$notice_title" || fail "the notice stayed after the chooser closed"
  else
    fail "with the notice open, the chooser took no key"
  fi
else
  fail "beside the first window's chooser, a click in the second window told nothing"
fi
close_dialogs_left_open "$notice_title" "$export_chooser_title" || { stop; exit 1; }

# The second window's chooser, which it asks for in its window; a click in the first window tells
# why, and the notice closes with the first window, while the chooser stays.
"$x_user" click "${windows[1]}" "${load_factory[@]}"
await_within "$answer_seconds" window_named "$factory_chooser_title" ||
  fail "the second window's chooser is no window of its own"
"$x_user" click "${windows[0]}" "${export_button[@]}"
if await_within "$answer_seconds" window_named "$notice_title"; then
  echo "beside the second window's chooser, the first window's \"Export\" told why after $waited s"
  "$x_user" close "${hosts[0]}"
  await grep -q "closed ${hosts[0]}" "$HOME/host.out" || fail "the host did not close the first window"
  if await_within "$answer_seconds" window_gone "$notice_title"; then
    echo "the notice closed with the window it was shown over after $waited s"
  else
    fail "the notice stayed after the window it was shown over closed"
  fi
  window_named "$factory_chooser_title" || fail "the second window's chooser closed with the first window"
else
  fail "beside the second window's chooser, the first window's \"Export\" told nothing"
fi
end_host "$end_seconds" "with the framework's chooser" || status=1
exit $status
