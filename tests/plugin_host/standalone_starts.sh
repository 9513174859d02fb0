#!/usr/bin/env bash
# The Standalone application starts, opens its window and keeps running until it is asked to end.
# Its window keeps its size for the window manager too (the smallest and largest size it asks for
# are its own). It starts so with any settings file: one it cannot read (nested far deeper than the
# framework's parser survives, a named pipe) is set aside under another name, whole.
# Each start is given a minute to show its window, which a busy machine may need. Run under a
# virtual display (tests/support/isolate.sh --display).
set -u
app="$1"
name=$(basename "$app")
settings="$HOME/.config/$name.settings"
kept="$settings.unreadable"
deadline_seconds=60

source "$(dirname "$0")/standalone_window.sh"

# Starts the application and waits until its window is on the screen at the size it keeps, then
# ends it. Fails when it ends by itself or shows no such window within the deadline.
starts() { # <case>
  "$app" &
  local pid=$!
  if ! await_window "$pid"; then
    echo "$1: $failure"
    kill -TERM "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    return 1
  fi
  kill -TERM "$pid"
  wait "$pid" 2>/dev/null
}

status=0
mkdir -p "$(dirname "$settings")"

starts "without a settings file" || status=1

yes '<a>' | head -n 200000 | tr -d '\n' >"$HOME/deep"
yes '</a>' | head -n 200000 | tr -d '\n' >>"$HOME/deep"
{ printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES><VALUE name="audioSetup">'; cat "$HOME/deep"; printf '</VALUE></PROPERTIES>\n'; } >"$settings"
cp "$settings" "$HOME/deep"
if starts "with settings nested 200,000 deep"; then
  cmp -s "$kept" "$HOME/deep" || { echo "the settings nested too deep were not set aside whole"; status=1; }
else
  status=1
fi
rm -f "$settings" "$kept"

mkfifo "$settings"
if starts "with a named pipe for the settings"; then
  [ -p "$kept" ] || { echo "the named pipe was not set aside"; status=1; }
else
  status=1
fi
rm -f "$settings" "$kept"
exit $status
