#!/usr/bin/env bash
# The dialogs of the plug-in in a host hold their own window and no other, and leave the host's
# loop free, however many are open over one window. The host is larkmoor_lv2_ui_host, which drives
# the plug-in's LV2 user interface from its own event loop as the desktop's LV2 hosts do, with
# variant "0"; the user is larkmoor_x_user (clicks and keys through the X server). Three rows:
# - a first start over a presets folder of more than 30,000 folders: the welcome and the notice
#   "Folder listed in part" open over one window; the host answers the window manager's ping, and
#   each dialog takes its "OK" (Return, which goes to the front-most), one after the other;
# - two instances, each window in a host window of its own: beside the first window's chain editor
#   (a pattern row's "CFX"), and beside its About notice (the version label), clicks in the second
#   window act (a page's button, the "Sequencer" tab);
# and at the end of each row SIGTERM ends the host within end_bound_seconds.
# Run under a virtual display without a window manager (tests/support/isolate.sh --display).
#
#   lv2_host_dialogs_hold_their_window.sh <host> <x_user> <bundle>|<uri>
set -u
host="$1"
x_user="$2"
bundle=${3%|*}
uri=${3##*|}

deadline_seconds=60
# A live host answers a ping within milliseconds; a click's answer shows within 2 s on two busy
# cores: one lost, or a host that does not answer, is told by a wait five times as long. Each wait
# prints what it took.
ping_seconds=5
answer_seconds=10
# A host ends within a second or two after SIGTERM, on two busy cores too.
end_bound_seconds=5
# More folders than a walk of the presets lists.
many_folders=30001

# Places in the plug-in window of variant "0" (1100 x 660): the "Sequencer" and "Presets" tabs,
# the page button "2" and the version label in the top bar; the page view's first pattern row's
# "CFX" and "Import"; the part of the top bar a dialog's backdrop dims; the welcome's title.
sequencer_tab=(887 24)
presets_tab=(971 24)
page_two=(63 24)
version_label=(483 24)
first_row_chain=(42 215)
import_button=(1035 222)
top_bar=(30 10 330 28)
welcome_title=(168 101 266 35)
# The second host window goes below the first on the screen (1280 x 1024).
second_place=(0 680)

source "$(dirname "$0")/standalone_user.sh"

source "$(dirname "$0")/lv2_ui_host_windows.sh"

host_home=$HOME
window=""

# The look of the top bar of <window> differs from <look>: a dialog's backdrop came or went.
top_bar_changed() { # <window> <look>
  local now
  now=$(look_in "$1" "${top_bar[@]}") && [ "$now" != "$2" ]
}
# The top-level windows on the screen: a dialog in a window of its own adds one.
top_levels() { xwininfo -root -children | grep -c '^ \+0x'; }
# A dialog opened: the first window's top bar is dimmed by a backdrop other than <look>, or a
# window of its own came (more top-level windows than <count>).
dialog_opened() { # <look> <count>
  top_bar_changed "${windows[0]}" "$1" || [ "$(top_levels)" -gt "$2" ]
}
page_shows_in() { shows_text_in "$1" $((import_button[0] - 20)) $((import_button[1] - 8)) 40 16; }

# The host's own window answers the window manager's ping.
host_answers() { # <title>
  local answer
  if answer=$("$x_user" ping "${hosts[0]}" "$ping_seconds"); then
    echo "$1: the host's window $answer"
  else
    echo "$1: the host's window gave $answer"
    return 1
  fi
}

# A click at <x> <y> of window <w> shows a change around <then x> <then y> within answer_seconds.
click_acts() { # <title> <w> <x> <y> <then x> <then y>
  local before
  before=$(look_around_in "$2" "$5" "$6")
  "$x_user" click "$2" "$3" "$4"
  if await_within "$answer_seconds" changed_around "$2" "$5" "$6" "$before"; then
    echo "$1 acted after $waited s"
  else
    echo "$1 did nothing"
    return 1
  fi
}

# A first start over a presets folder of more than a walk's folders: the welcome and "Folder
# listed in part" over one window, each answered in turn with Return.
first_start_over_many_folders() {
  local title="first start over $many_folders folders" home presets levels=() i ok=0
  home=$(mktemp -d "$HOME/first-start-XXXXXX")
  presets="$home/Documents/Ondrevox/Larkmoor/presets/many"
  mkdir -p "$presets" && (cd "$presets" && seq -f "folder%g" 1 "$many_folders" | xargs mkdir) || return 1
  start_host 1 "$home" || return 1
  # The welcome waits for the start's jobs, the scan of the presets among them, whose walk told
  # the notice as it went: both are open once the welcome shows.
  await shows_text_in "${windows[0]}" "${welcome_title[@]}" || { echo "$title: no welcome showed"; stop; return 1; }
  pause 0.5
  host_answers "$title" || ok=1
  levels+=("$(look_in "${windows[0]}" "${top_bar[@]}")")
  for i in 1 2; do
    "$x_user" key "${windows[0]}" Return
    if await_within "$answer_seconds" top_bar_changed "${windows[0]}" "${levels[-1]}"; then
      echo "$title: Return closed the front-most dialog ($i of 2) after $waited s"
    else
      echo "$title: Return closed no dialog ($i of 2)"
      ok=1
      break
    fi
    levels+=("$(look_in "${windows[0]}" "${top_bar[@]}")")
  done
  [ "$ok" = 0 ] && host_answers "$title, the dialogs answered" || ok=1
  end_host "$end_bound_seconds" "$title" || ok=1
  return $ok
}

# Two instances; in the first window <open_dialog> opens a dialog, and clicks in the second window
# act: its page button "2", its "Presets" tab, its "Sequencer" tab, each of which shows itself
# chosen (whichever screen the window started on, one of the two tabs changes). <close_key> closes
# the dialog afterwards.
beside_a_dialog() { # <title> <open_dialog> <close_key>
  local title=$1 before count ok=0
  start_host 2 "$host_home" || return 1
  await shows_text_in "${windows[1]}" "${top_bar[@]}" || { echo "$title: the second window showed nothing"; stop; return 1; }
  before=$(look_in "${windows[0]}" "${top_bar[@]}")
  count=$(top_levels)
  "$2" || { echo "$title: the dialog did not open"; stop; return 1; }
  await dialog_opened "$before" "$count" || { echo "$title: no dialog opened"; stop; return 1; }
  click_acts "$title: beside it, the second window's page button" "${windows[1]}" "${page_two[@]}" "${page_two[@]}" || ok=1
  click_acts "$title: beside it, the second window's \"Presets\"" "${windows[1]}" "${presets_tab[@]}" "${presets_tab[@]}" || ok=1
  click_acts "$title: beside it, the second window's \"Sequencer\"" "${windows[1]}" "${sequencer_tab[@]}" "${sequencer_tab[@]}" || ok=1
  host_answers "$title" || ok=1
  before=$(look_in "${windows[0]}" "${top_bar[@]}")
  "$x_user" key "${windows[0]}" "$3"
  await_within "$answer_seconds" top_bar_changed "${windows[0]}" "$before" || { echo "$title: $3 did not close it"; ok=1; }
  end_host "$end_bound_seconds" "$title" || ok=1
  return $ok
}
open_chain_editor() {
  "$x_user" click "${windows[0]}" "${sequencer_tab[@]}" && await page_shows_in "${windows[0]}" &&
    "$x_user" click "${windows[0]}" "${first_row_chain[@]}"
}
open_about_notice() { "$x_user" click "${windows[0]}" "${version_label[@]}"; }

# The start the new installation's two starts take (standalone_user.sh): one instance.
start() { start_host 1 "$HOME" && window=${windows[0]}; }

status=0
# A new installation (its welcome shown once): the starts of the two instances show no welcome.
new_installation || exit 1
beside_a_dialog "the chain editor" open_chain_editor Escape || status=1
beside_a_dialog "the About notice" open_about_notice Return || status=1
# A first start of its own, in a HOME of its own.
first_start_over_many_folders || status=1
exit $status
