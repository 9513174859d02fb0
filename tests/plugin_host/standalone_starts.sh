#!/usr/bin/env bash
# The Standalone application starts, opens its window and keeps running: it is still alive after
# a few seconds and ends when asked to. Its window keeps its size for the window manager too (the
# smallest and largest size it asks for are its own). Run under a virtual display
# (tests/support/isolate.sh --display).
set -u
app="$1"
name=$(basename "$app")
"$app" &
pid=$!
sleep 4
if ! kill -0 "$pid" 2>/dev/null; then
  wait "$pid"
  echo "the Standalone application ended by itself (exit status $?)"
  exit 1
fi
status=0
window=$(xwininfo -root -tree | grep "\"$name\": (\"$name\"" | head -n 1 | awk '{print $1}')
if [ -z "$window" ]; then
  echo "no window named $name"
  status=1
else
  width=$(xwininfo -id "$window" | awk '/Width:/ {print $2}')
  height=$(xwininfo -id "$window" | awk '/Height:/ {print $2}')
  hints=$(xprop -id "$window" WM_NORMAL_HINTS)
  for limit in minimum maximum; do
    if ! grep -q "program specified $limit size: $width by $height" <<<"$hints"; then
      echo "the window ($width x $height) does not keep its size: $hints"
      status=1
      break
    fi
  done
fi
kill -TERM "$pid"
wait "$pid" 2>/dev/null
exit $status
