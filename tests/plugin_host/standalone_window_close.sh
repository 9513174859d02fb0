#!/usr/bin/env bash
# The desktop's close of the Standalone's window ends the application whatever is open, with
# nothing more arriving from the display: the close is handled as it comes, not when the next event
# wakes the application up.
# The cases (the table at the end) are what is open: the generator's choose page, where its
# Standalone opens; the page-engine flavour's page with the framework's own chooser "Save as..."
# open (the application starts with a PATH where the desktop's chooser, zenity, is not found).
# Each case closes the window closes_per_case times, each close ending a process of its own. Two
# closes in three come while the display serves another program alone for a moment (a grab of the
# server, as a window manager or a screenshot tool makes), of two lengths: whatever the application
# asks the display meanwhile waits for the answer, and the close reaches it ahead of that answer.
# After the close the test sends the application nothing (the other script tests send it a message
# now and then while they wait) and waits end_seconds for it to end.
# The user is larkmoor_x_user (clicks and the close through the X server). Run under a virtual
# display without a window manager (tests/support/isolate.sh --display).
set -u
generator_app="$1"
generator_name="$2"
page_app="$3"
page_name="$4"
x_user="$5"
# Twelve closes a case: eight in a grab, which a close that waits for the next event all but never
# survives.
closes_per_case=${6:-12}
# Starts may take a while on a busy machine.
deadline_seconds=60
# How long the display serves another program alone before the close, by turns; 0: no grab.
busy_ms=(0 150 300)

# Places in the page-engine window (1102 x 712): the "Sequencer" tab and the page header's "Save".
sequencer_tab=(888 74)
save_button=(1053 685)

source "$(dirname "$0")/standalone_user.sh"

serve_desktop_names

start_without_zenity
root_home=$HOME

# Waits until a top-level window named <title> shows.
await_window_named() { # <title>
  local end=$((SECONDS + deadline_seconds))
  until [[ "$(xwininfo -root -children)" == *"\"$1\": ("* ]]; do
    [ $SECONDS -lt $end ] && kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
}

# What a case sets up in a new HOME: the generator's first start (the welcome, the factory
# content), after which a start shows the choose page; the page-engine flavour's new installation,
# after which a start shows the page.
first_start() {
  start || return 1
  await_file_ending "settings/1.0.0" >/dev/null || { echo "the first start installed no factory content"; stop; return 1; }
  end_normally
}

# What each case opens once its window shows; fails when it does not open.
on_the_choose_page() { :; }
with_the_save_chooser_open() {
  "$x_user" click "$window" "${sequencer_tab[@]}" && "$x_user" click "$window" "${save_button[@]}" || return 1
  await_window_named "Save as..." || { echo "\"Save\" opened no chooser \"Save as...\""; return 1; }
}

# Starts the application, opens what <open> opens and closes the window, <busy> ms into a grab of
# the display or (0) without one; then waits for the end. Prints the seconds from the close to the
# end or, when it did not end within end_seconds, "waits" and what a message sent to it then did
# (which tells a close left unread from a hang).
close_once() { # <open> <busy>
  start >/dev/null || return 1
  "$1" || { stop; return 1; }
  if [ "$2" = 0 ]; then "$x_user" close "$window"; else "$x_user" close-while-busy "$window" "$2"; fi
  local t0 now ended
  microseconds_now t0
  if ends_within "$end_seconds"; then
    microseconds_now now
    wait "$pid"
    as_seconds ended $((now - t0))
    echo "$ended"
  else
    "$x_user" wake "$window"
    if ends_within 5; then echo "waits: a message sent to it then ended it"; else echo "waits: it hangs"; fi
    stop
  fi
  return 0
}

# A case: the application in a HOME of its own, which <set up> prepares, closed closes_per_case
# times with <open> open. Prints how many closes ended it and the slowest end.
close_case() { # <title> <application> <window name> <window size> <set up> <open>
  local title=$1 set_up=$5 open=$6 waits=0 slowest=0 i ended
  app=$2 name=$3 window_size=$4
  export HOME="$root_home/$name" TMPDIR="$root_home/$name"
  mkdir -p "$HOME"
  "$set_up" || { echo "$title: the application could not be set up"; return 1; }
  for ((i = 0; i < closes_per_case; i++)); do
    ended=$(close_once "$open" "${busy_ms[i % ${#busy_ms[@]}]}") || { echo "$title: $ended"; return 1; }
    if [[ "$ended" == waits* ]]; then
      echo "$title, close $((i + 1)): $ended"
      waits=$((waits + 1))
    elif ! within "$ended" "$slowest"; then
      slowest=$ended
    fi
  done
  echo "$title: $((closes_per_case - waits)) of $closes_per_case closes ended the application, the slowest after $slowest s"
  [ $waits = 0 ] || { echo "$title: $waits closes left it running $end_seconds s with nothing more from the display"; return 1; }
}

status=0
close_case "the choose page" "$generator_app" "$generator_name" "902 x 562" first_start on_the_choose_page || status=1
close_case "the framework's chooser \"Save as...\" open" "$page_app" "$page_name" "1102 x 712" new_installation \
  with_the_save_chooser_open || status=1
exit $status
