#!/usr/bin/env bash
# What the Standalone application's start tests share: finding its window on the screen and
# knowing when it has its final size. Sourced once app, name and deadline_seconds are set.

# The size of window <id> and whether the window manager's size hints hold it as both the smallest
# and the largest size: "<width> x <height> <yes|no: hints>".
window_size() {
  local width height hints
  width=$(xwininfo -id "$1" | awk '/Width:/ {print $2}')
  height=$(xwininfo -id "$1" | awk '/Height:/ {print $2}')
  hints=$(xprop -id "$1" WM_NORMAL_HINTS)
  if grep -q "program specified minimum size: $width by $height" <<<"$hints" &&
    grep -q "program specified maximum size: $width by $height" <<<"$hints"; then
    echo "$width x $height yes"
  else
    echo "$width x $height no: $hints"
  fi
}

# The size of window <id>: "<width> x <height>".
size_of() {
  xwininfo -id "$1" | awk '/Width:/ {width = $2} /Height:/ {height = $2} END {print width " x " height}'
}

# Waits until the application running as process <pid> shows a window named $name at the size it
# keeps; sets window. Fails, with the reason in failure, when the process ends by itself or no such
# window shows within the deadline.
await_window() { # <pid>
  local end=$((SECONDS + deadline_seconds)) size="no window named $name"
  window=""
  failure=""
  while [ $SECONDS -lt $end ]; do
    if ! kill -0 "$1" 2>/dev/null; then
      wait "$1"
      failure="the Standalone application ended by itself (exit status $?)"
      return 1
    fi
    window=$(xwininfo -root -tree | grep "\"$name\": (\"$name\"" | head -n 1 | awk '{print $1}')
    if [ -n "$window" ]; then
      # The framework makes a first window of the name as it starts and replaces it at once: one
      # listed may have gone by the look at it, which then finds no size (and says why).
      size=$(window_size "$window" 2>/dev/null)
      [[ "$size" == *" yes" ]] && return 0
    fi
    sleep 0.2
  done
  failure="after $deadline_seconds s: $size"
  return 1
}
