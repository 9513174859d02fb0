#!/usr/bin/env bash
# The Standalone application starts, opens its window and keeps running: it is still alive after
# a few seconds and ends when asked to. Run under a virtual display (tests/support/isolate.sh
# --display).
set -u
app="$1"
"$app" &
pid=$!
sleep 4
if ! kill -0 "$pid" 2>/dev/null; then
  wait "$pid"
  echo "the Standalone application ended by itself (exit status $?)"
  exit 1
fi
kill -TERM "$pid"
wait "$pid" 2>/dev/null
exit 0
