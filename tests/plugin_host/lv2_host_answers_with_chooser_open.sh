#!/usr/bin/env bash
# A host stays live while a chooser, a question or a menu of the plug-in is open: the host's own
# window answers the window manager's ping, and SIGTERM ends the host within sigterm_seconds, the
# plug-in's chooser with it. The host is larkmoor_lv2_ui_host, which drives the plug-in's LV2 user
# interface from its own event loop as the desktop's LV2 hosts do: a nested event loop inside a
# click of the plug-in's window would hold that loop until the chooser is answered.
# One row per flow (the table at the end): the MIDI converter's "Open MIDI file..." (a pattern
# row's "Import") with the desktop's chooser (the real zenity) and with the framework's own (no
# zenity in the PATH), the page header's clipboard menu while it is open, and the page header's
# paste of several pages, while "Saving files" asks and once "Overwriting files" was dismissed (the
# chooser "Overwrite file" of the first page), and with a second instance in a host window of its
# own, whose window takes a click while the first asks "Saving files"; in the product (variant
# "2"), the patch list's "Export" with its folder chooser open, the desktop's and the framework's.
# The user is larkmoor_x_user (clicks and keys through the X server, the clipboard of another
# program). Run under a virtual display without a window manager (tests/support/isolate.sh
# --display).
#
#   lv2_host_answers_with_chooser_open.sh <host> <x_user> <import_text> <variant>=<bundle>|<uri>...
set -u
host="$1"
x_user="$2"
import_text="$3"
shift 3
declare -A bundles uris
for plugin in "$@"; do
  variant=${plugin%%=*}
  bundles[$variant]=${plugin#*=}
  bundles[$variant]=${bundles[$variant]%|*}
  uris[$variant]=${plugin##*|}
done

deadline_seconds=60
# A live host answers within milliseconds.
ping_seconds=5
# Its own name: the Standalone's scripts, sourced below, bound a quit by end_seconds.
sigterm_seconds=10

# Places in the plug-in window of variant "0" (the page view as a new installation shows page 1):
# the "Sequencer" tab, the first pattern row's "Import", the converter's "Open MIDI file...", the
# page header's clipboard button, and the "Yes" of "Saving files"; parts of the window ("<x> <y>
# <width> <height>") plain on the page behind: the middle, which both questions cover, and its
# left, which only "Overwriting files" covers.
sequencer_tab=(887 24)
import_button=(1035 222)
open_midi_file=(854 626)
clipboard_button=(839 635)
yes_button=(510 365)
middle=(500 283 100 20)
left=(300 355 120 20)
text_colours=20
midi_chooser_title="Choose a MIDI file..."
# The framework's own chooser of a paste shows in a window of its own in a host.
overwrite_chooser_title="Overwrite file"

# Places in the plug-in window of the product (variant "2", the generator screen) as its first
# start shows it: the welcome's title and its "Start with example chords", the review's "OK", and
# the patch list's "Export".
welcome_title=(87 40 255 30)
example_chords=(489 481)
review_ok=(832 475)
export_button=(51 475)
export_chooser_title="Select MIDI export directory..."

# A second instance's window, for the row of two: its host window goes below the first one's (1100 x
# 660) on the screen (1280 x 1024), its tabs and first pattern row on the screen. A click's answer
# there shows within 2 s on two busy cores; one lost is told by a wait five times as long.
second_place=(0 680)
answer_seconds=10

host_window=""
instances=1
chooser_log="$HOME/choosers-started"
variant=0
# The HOME the host starts with: the test's, or a new one for a first start of its own.
host_home=$HOME

source "$(dirname "$0")/standalone_user.sh"

# The PATH with the desktop's chooser, whose every start is noted, and one without it, with which
# the framework uses its own chooser.
noted_desktop_chooser "$chooser_log" || exit 1
start_path=$with_zenity

# Starts the host with the plug-in of $variant and waits for the plug-in's window inside the
# host's; sets host_window and window (the plug-in's, which the places are for).
start() {
  HOME="$host_home" PATH="$start_path" "$host" "${bundles[$variant]}" "${uris[$variant]}" "$instances" >"$HOME/host.out" 2>>"$HOME/host.err" &
  pid=$!
  local end=$((SECONDS + deadline_seconds))
  host_window="" window=""
  while [ $SECONDS -lt $end ] && kill -0 "$pid" 2>/dev/null; do
    host_window=$(awk '/^host / {print $2; exit}' "$HOME/host.out")
    [ -n "$host_window" ] && window=$(xwininfo -children -id "$host_window" | awk '/^ +0x/ {print $1; exit}')
    [ -n "$window" ] && return 0
    sleep 0.1
  done
  echo "the host showed no plug-in window"
  return 1
}

look() { "$x_user" look "$window" "$@"; }
shows_text() { [ "${1%% *}" -ge "$text_colours" ]; }

# Waits until <check> (a command) succeeds; fails after the deadline or when the host has ended.
# The plug-in's framework may leave an event (a key, a click) in Xlib's queue, read there by a
# request of its own that waited for a reply, until more arrives on its connection; on a desktop
# something soon does, here nothing may. So the wait sends the plug-in's window a message it
# ignores now and then, as the Standalone's script tests do.
await() { # <check...>
  local end=$((SECONDS + deadline_seconds))
  until "$@"; do
    [ $SECONDS -lt $end ] && kill -0 "$pid" 2>/dev/null || return 1
    "$x_user" wake "$window"
    sleep 0.05
  done
}

window_named() { xwininfo -root -children | grep -qF "\"$1\": ("; }
shows_text_at() { shows_text "$(look "$@")"; }
saving_asks() { shows_text "$(look "${middle[@]}")"; }
overwriting_asks() { saving_asks && shows_text "$(look "${left[@]}")"; }
overwrite_chooser_shows() { window_named "$overwrite_chooser_title"; }
zenity_shows() { [ -s "$chooser_log" ] && window_named "$1"; }

# Shows the page view: its first pattern row's "Import" shows text.
page_shows() { shows_text "$(look_around "${import_button[@]}")"; }
show_page() {
  "$x_user" click "$window" "${sequencer_tab[@]}" && await page_shows || { echo "the page view did not show"; return 1; }
}

# The steps of each flow, up to its open chooser or question.
converter_chooser() { # <zenity_shows | window_named>
  show_page && click_and_await "${import_button[@]}" "${open_midi_file[@]}" || { echo "the converter did not show"; return 1; }
  "$x_user" click "$window" "${open_midi_file[@]}"
  await "$1" "$midi_chooser_title" || { echo "\"Open MIDI file...\" showed no chooser"; return 1; }
}
desktop_midi_chooser() { converter_chooser zenity_shows; }
framework_midi_chooser() { converter_chooser window_named; }

clipboard_menu() {
  show_page && "$x_user" click "$window" "${clipboard_button[@]}" || return 1
  await window_named menu || { echo "the clipboard menu did not open"; return 1; }
}

paste_pages() {
  clipboard_menu || return 1
  "$x_user" key "$window" Down && "$x_user" key "$window" Down && "$x_user" key "$window" Return || return 1
  await saving_asks || { echo "the paste did not ask \"Saving files\""; return 1; }
}
saving_files() { paste_pages; }
overwrite_chooser() {
  paste_pages || return 1
  "$x_user" click "$window" "${yes_button[@]}"
  # "Overwriting files" asks about the pages that exist; Escape dismisses it, which asks for each.
  await overwriting_asks || { echo "the paste did not ask \"Overwriting files\""; return 1; }
  "$x_user" key "$window" Escape
  await overwrite_chooser_shows || { echo "no chooser \"Overwrite file\" showed"; return 1; }
}

# Two instances, each window in a host window of its own: beside the first window's "Saving files",
# a click on the second window's "Sequencer" tab shows its page view.
two_host_windows() { [ "$(grep -c '^host ' "$HOME/host.out")" = 2 ]; }
second_window_beside_saving_files() {
  local first=$window second_host="" second="" t0
  await two_host_windows || { echo "the host showed no second window"; return 1; }
  second_host=$(awk '/^host / {print $2}' "$HOME/host.out" | sed -n 2p)
  "$x_user" place "$second_host" "${second_place[@]}"
  second=$(xwininfo -children -id "$second_host" | awk '/^ +0x/ {print $1; exit}')
  paste_pages || return 1
  window=$second
  t0=$EPOCHREALTIME
  "$x_user" click "$window" "${sequencer_tab[@]}"
  until page_shows; do
    if ! within "$(seconds_since "$t0")" "$answer_seconds" || ! kill -0 "$pid" 2>/dev/null; then
      echo "beside the first window's \"Saving files\", a click in the second window did nothing"
      window=$first
      return 1
    fi
    "$x_user" wake "$window"
    "$x_user" wake "$first"
    sleep 0.05
  done
  echo "beside the first window's \"Saving files\", the second window's click showed its page after $(seconds_since "$t0") s"
  window=$first
  saving_asks || { echo "\"Saving files\" closed"; return 1; }
}

# From the first start's welcome through the example chords' review to the patch list, and its
# "Export".
export_chooser() { # <zenity_shows | window_named>
  await shows_text_at "${welcome_title[@]}" || { echo "the first start showed no welcome"; return 1; }
  click_and_await "${example_chords[@]}" "${review_ok[@]}" || { echo "the welcome did not lead to the review"; return 1; }
  click_and_await "${review_ok[@]}" "${export_button[@]}" || { echo "\"OK\" did not show the patch list"; return 1; }
  "$x_user" click "$window" "${export_button[@]}"
  await "$1" "$export_chooser_title" || { echo "\"Export\" showed no chooser"; return 1; }
}
desktop_export_chooser() { export_chooser zenity_shows; }
framework_export_chooser() { export_chooser window_named; }

# One row: starts the host (with or without zenity), runs <steps>, then pings the host's window
# and ends the host with SIGTERM. The product's rows each start as a new installation.
row() { # <title> <variant> <zenity | framework> <steps>
  local title=$1 how=$3 steps=$4 ok=0 t0 answer code
  variant=$2
  [ "$how" = zenity ] && start_path=$with_zenity || start_path=$without_zenity
  host_home=$HOME
  if [ "$variant" = 2 ]; then
    host_home=$(mktemp -d "$HOME/product-XXXXXX")
  fi
  rm -f "$chooser_log"
  start || return 1
  "$steps" || { echo "$title: the flow did not reach its chooser"; stop; return 1; }
  if answer=$("$x_user" ping "$host_window" "$ping_seconds"); then
    echo "$title: the host's window $answer"
  else
    echo "$title: the host's window gave $answer"
    ok=1
  fi
  t0=$EPOCHREALTIME
  kill -TERM "$pid"
  while kill -0 "$pid" 2>/dev/null && within "$(seconds_since "$t0")" "$sigterm_seconds"; do sleep 0.02; done
  if kill -0 "$pid" 2>/dev/null; then
    echo "$title: the host still runs $sigterm_seconds s after SIGTERM"
    ok=1
    stop
  else
    wait "$pid"
    code=$?
    echo "$title: SIGTERM ended the host after $(seconds_since "$t0") s"
    # It closes the plug-in's window and frees the plug-in with the chooser or menu still open.
    [ "$code" = 0 ] || { echo "$title: the host ended with status $code"; ok=1; }
  fi
  end_choosers_left_open "$chooser_log" || { echo "$title: the desktop's chooser is still open"; ok=1; }
  return $ok
}

for needed in 0 2; do
  [ -n "${bundles[$needed]:-}" ] || { echo "no LV2 plug-in of variant \"$needed\" was given"; exit 1; }
done
new_installation || exit 1
# Two pages to paste, which exist in the presets folder already when the import asks.
"$import_text" hostcheck 2 pasted "$HOME/pages.txt" || exit 1
mkdir -p "$presets/hostcheck"
printf '<?xml version="1.0" encoding="UTF-8"?>\n<page name="kept"/>\n' >"$presets/hostcheck/page-0001.pge"
cp "$presets/hostcheck/page-0001.pge" "$presets/hostcheck/page-0002.pge"
exec 3< <(exec "$x_user" clipboard "$HOME/pages.txt")
clipboard_pid=$!
read -r -t "$deadline_seconds" line <&3 && [ "$line" = owner ] || { echo "could not own the clipboard"; exit 1; }

status=0
row "\"Open MIDI file...\", the desktop's chooser" 0 zenity desktop_midi_chooser || status=1
row "\"Open MIDI file...\", the framework's chooser" 0 framework framework_midi_chooser || status=1
row "the page header's clipboard menu" 0 zenity clipboard_menu || status=1
row "the paste's \"Saving files\"" 0 zenity saving_files || status=1
row "the paste's chooser \"Overwrite file\"" 0 zenity overwrite_chooser || status=1
instances=2
row "the paste's \"Saving files\" beside a second window" 0 zenity second_window_beside_saving_files || status=1
instances=1
row "\"Export\", the desktop's chooser" 2 zenity desktop_export_chooser || status=1
row "\"Export\", the framework's chooser" 2 framework framework_export_chooser || status=1

kill "$clipboard_pid" 2>/dev/null
exit $status
