#!/usr/bin/env bash
# A logout, a shutdown, Ctrl+C in the terminal or the window's close while an import of many pages
# asks its questions: the Standalone writes its settings (the plug-in's state and the window's
# place) at once and ends (within the bounds of standalone_user.sh), whatever question or chooser
# is open, and the import it stopped asks nothing more (no chooser "Overwrite file" opens) and
# writes nothing.
# The user pastes 1,000 pages from the clipboard (the page header's clipboard menu, "Paste from
# clipboard", "Yes"), then the same pages again, so that "Overwriting files" asks what to do with
# the pages that exist now. The cases (the table at the end) cross what is open, that question or
# (the user dismissed the question, which then asks for each file) the chooser "Overwrite file" of
# the first page, with how the quit comes: SIGTERM, SIGHUP, SIGINT, or the desktop closes the
# window.
# The user is larkmoor_x_user: clicks and keys through the X server, the clipboard of another
# program; while the test waits for what the user did, it keeps the application reading what the
# display sends (larkmoor_x_user wake). The questions and the chooser are shown inside the plug-in
# window, without a window of their own: the test tells them apart by parts of the window that
# only one of them covers, which show text (many colours) where the page behind them is plain
# (one colour).
# Run under a virtual display without a window manager (tests/support/isolate.sh --display).
set -u
app="$1"
name="$2"
x_user="$3"
move_window="$4"
import_text="$5"
settings="$HOME/.config/$name.settings"
pages=1000
# Starts, the first import and the wait for a question may take a while on a busy machine.
deadline_seconds=60

# Places in the window, which keeps one size (checked at each start), showing page 1 as a new
# installation has it: the "Sequencer" tab, the page header's clipboard button, the "Yes" of
# "Saving files", the "OK" of "Success!" (the questions and the notice show inside the window,
# centred on it), and parts of the window ("<x> <y> <width> <height>"), plain on the page: over
# its empty second pattern row, the middle, which both questions cover (their titles), and its
# left, which only "Overwriting files" covers (its first button); the title of the chooser
# "Overwrite file", above the page's first pattern, and its "File:" field, which shows the name of
# the page it asks for (the chooser opens at one of two heights, 25 pixels apart: both parts hold
# either).
# The user clicks where a click does (a key goes where the keyboard focus is, which a window takes
# a little after it shows).
window_size="1102 x 712"
sequencer_tab=(888 74)
clipboard_button=(840 685)
yes_button=(511 391)
success_ok=(551 391)
middle=(501 309 100 20)
left=(301 381 120 20)
chooser_title=(480 105 140 55)
file_field=(306 534 336 44)
# A part that shows text has many colours; the plain page, one.
text_colours=20

presets=""
clipboard_pid=""

source "$(dirname "$0")/standalone_user.sh"

# "<colours> <checksum>" of a part of the window.
look() { "$x_user" look "$window" "$@"; }
shows_text() { [ "${1%% *}" -ge "$text_colours" ]; }
plain() { [ "${1%% *}" = 1 ]; }

# What the window shows: saving, overwriting, chooser <checksum of the file field> or other.
showing() {
  local m l t f
  "$x_user" wake "$window"
  m=$(look "${middle[@]}") && l=$(look "${left[@]}") && t=$(look "${chooser_title[@]}") &&
    f=$(look "${file_field[@]}") || { echo gone; return; }
  if shows_text "$t" && shows_text "$f"; then
    echo "chooser ${f#* }"
  elif shows_text "$m" && shows_text "$l"; then
    echo overwriting
  elif shows_text "$m" && plain "$l"; then
    echo saving
  else
    echo other
  fi
}

# Waits until the window shows <what> (saving, overwriting or chooser); prints what it shows.
await_showing() { # <what>
  local end=$((SECONDS + deadline_seconds)) seen
  while [ $SECONDS -lt $end ]; do
    seen=$(showing)
    [ "${seen%% *}" = "$1" ] && { echo "$seen"; return 0; }
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}

# The ids of the top-level windows named <title>.
windows_named() { # <title>
  xwininfo -root -children | grep -F "\"$1\": (" | awk '{print $1}'
}

# Owns the clipboard with the text of <file> (as another program would) until the next call.
serve_clipboard() { # <file>
  [ -z "$clipboard_pid" ] || { kill "$clipboard_pid" 2>/dev/null; wait "$clipboard_pid" 2>/dev/null; }
  exec 3< <(exec "$x_user" clipboard "$1")
  clipboard_pid=$!
  local line
  read -r -t "$deadline_seconds" line <&3 && [ "$line" = owner ] || { echo "could not own the clipboard"; return 1; }
}

# Shows the page and pastes the clipboard into it (the clipboard menu's second item, chosen with
# the keys once the menu shows); waits until "Saving files" asks.
paste_pages() {
  "$x_user" click "$window" "${sequencer_tab[@]}" && "$x_user" click "$window" "${clipboard_button[@]}" || return 1
  await_window_named menu >/dev/null || { echo "the clipboard menu did not open"; return 1; }
  "$x_user" key "$window" Down && "$x_user" key "$window" Down && "$x_user" key "$window" Return || return 1
  await_showing saving >/dev/null || { echo "the paste did not ask \"Saving files\""; return 1; }
}

# The presets folder as it is on the disk: each file's inode (a write replaces the file), size and
# name, and the pages' contents. The tag database is the application's own.
presets_state() {
  (cd "$presets" && find . -type f ! -name fileData.xml -printf '%i %s %p\n' | sort -k 3 && cat quit/*.pge | md5sum)
}

# The first import, into a running application: writes the pages (marked "first").
first_import() {
  paste_pages || return 1
  "$x_user" click "$window" "${yes_button[@]}"
  await_file_count || return 1
  # "Success!" shows its title where the questions show theirs; dismissed as the user does (its
  # "OK"), it goes.
  await_showing saving >/dev/null || { echo "the first import ended without \"Success!\""; return 1; }
  "$x_user" click "$window" "${success_ok[@]}"
  await_showing other >/dev/null || { echo "\"Success!\" stayed"; return 1; }
}

await_file_count() {
  local end=$((SECONDS + deadline_seconds))
  until [ "$(ls "$presets/quit" 2>/dev/null | wc -l)" = "$pages" ]; do
    [ $SECONDS -lt $end ] || { echo "the first import wrote $(ls "$presets/quit" | wc -l) pages"; return 1; }
    "$x_user" wake "$window"
    sleep 0.05
  done
}

# Waits until a top-level window named <title> shows; prints its id.
await_window_named() { # <title>
  local end=$((SECONDS + deadline_seconds)) found
  while [ $SECONDS -lt $end ]; do
    found=$(windows_named "$1" | head -n 1)
    [ -n "$found" ] && { echo "$found"; return 0; }
    "$x_user" wake "$window"
    sleep 0.05
  done
  return 1
}

# The second import of the pages, until "Overwriting files" asks.
until_overwriting_asks() {
  paste_pages || return 1
  "$x_user" click "$window" "${yes_button[@]}"
  await_showing overwriting >/dev/null || { echo "the paste did not ask \"Overwriting files\""; return 1; }
}

# The user moves the window to <x>,<y>, then the application ends with <how> (a signal's name, or
# "close": the desktop closes the window). Checks the quit: the settings hold the new place (which
# the framework puts in only as the window goes, at the quit's end) within settings_seconds; the
# process ended within end_seconds; no chooser but <chooser> (what `showing` said before, or "-")
# showed meanwhile; the presets folder is as it was.
quit_and_check() { # <case> <x> <y> <how> <chooser>
  local title=$1 x=$2 y=$3 how=$4 chooser=$5 ok=0 before choosers=""
  "$move_window" "$window" "$x" "$y"
  before=$(presets_state)
  note_choosers() {
    local shown
    shown=$(showing)
    [ "${shown%% *}" = chooser ] && [ "$shown" != "$chooser" ] && choosers+="${shown#* }"$'\n'
  }
  quit_and_check_settings "$title" "$how" "$x" "$y" note_choosers || ok=1
  choosers=$(grep -c . <<<"$(sort -u <<<"$choosers")")
  [ "$choosers" = 0 ] || { echo "$title: $choosers choosers \"Overwrite file\" opened after the quit began"; ok=1; }
  [ "$(presets_state)" = "$before" ] || { echo "$title: the presets folder changed"; ok=1; }
  return $ok
}

mkdir -p "$(dirname "$settings")"

new_installation || exit 1

"$import_text" quit "$pages" first "$HOME/first.txt" || exit 1
"$import_text" quit "$pages" second "$HOME/second.txt" || exit 1
status=0

# The first import, in a start of its own: the pages then exist for each case.
serve_clipboard "$HOME/first.txt" || exit 1
start || exit 1
first_import || { echo "the first import failed: no case can run"; stop; exit 1; }
end_normally
serve_clipboard "$HOME/second.txt" || exit 1

# One case: a start, the second import until "Overwriting files" asks, then with <open> "question"
# that question stays open, with "chooser" the user dismisses it and the chooser of the first page
# opens; the user moves the window to <x>,<y> and the application ends with <how>.
quit_case() { # <case> <open> <x> <y> <how>
  local title=$1 open=$2 x=$3 y=$4 how=$5 chooser=- ok=0
  if start && until_overwriting_asks; then
    if [ "$open" = chooser ]; then
      "$x_user" key "$window" Escape
      chooser=$(await_showing chooser) || { echo "$title: dismissing \"Overwriting files\" opened no chooser"; ok=1; }
    fi
    [ $ok = 1 ] || quit_and_check "$title" "$x" "$y" "$how" "$chooser" || ok=1
  else
    ok=1
  fi
  stop
  return $ok
}

# Each case leaves the window at another place, so that the settings each case finds are its own.
quit_case "\"Overwriting files\" open, SIGTERM" question 13 7 TERM || status=1
quit_case "the chooser \"Overwrite file\" open, SIGHUP" chooser 29 11 HUP || status=1
quit_case "\"Overwriting files\" open, the window closed" question 41 17 close || status=1
quit_case "\"Overwriting files\" open, SIGINT" question 53 19 INT || status=1
quit_case "the chooser \"Overwrite file\" open, SIGINT" chooser 67 23 INT || status=1

kill "$clipboard_pid" 2>/dev/null
exit $status
