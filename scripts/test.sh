#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds everything and runs all tests, in phases:
#   setup            the packages (scripts/setup.sh)
#   format           every C++ file of the project is clang-format clean
#   build, tests     the release build (RelWithDebInfo): the product, both plug-in flavours, the
#                    tools, the benchmarks, and the tests of the windows and of the plug-in binaries;
#                    every benchmark runs once (one iteration) and none may report an error
#   sanitizer build, sanitizer tests
#                    the project's own code again with AddressSanitizer, UndefinedBehaviourSanitizer
#                    and JUCE's assertions and leak detectors, and every other test (parsers,
#                    files, models, the engine, renders, the host layer, the fuzz targets); it
#                    reuses the release build's generated resources
#                    (LARKMOOR_SKIP_SANITIZERS=1 runs these tests in the release build instead)
#   tsan build, tsan tests
#                    the concurrency tests built with ThreadSanitizer; any report fails the run
# The release build holds the plug-in of every flavour (the product, variants "0", "1" and
# "3", both sub-project products), each loaded through the framework's hosting classes by a
# test; the sanitizer builds leave the plug-in binaries out (their format tools load them into
# uninstrumented programs).
# Every build treats warnings in the project's own code as errors (LARKMOOR_WERROR).
# Each test program runs whole, in one process and in a shuffled order (ctest label "whole"), as a
# host meets the plug-in: one instance after another in one process. Every test is also a ctest
# test of its own (label "single", a process each, for finding a failure's cause); CI leaves those
# out, they would double the time.
# The sanitizer build starts beside the release tests, the ThreadSanitizer build beside the
# sanitizer tests, at low priority (see `beside` below).
# Each phase prints how long it took, and a summary follows at the end. A phase is a shell
# function named in `phases` below; add one there.
# Fuzz tests take a new seed every run, printed first; LARKMOOR_FUZZ_SEED=<seed> replays it. They
# run as plain programs over their seed inputs and a few seconds of mutations here; scripts/fuzz.sh
# builds them as libFuzzer programs for a long run.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
# A compiler waits for the disk now and then: one job more than cores keeps the cores busy.
build_jobs=$((jobs + 1))
build=${LARKMOOR_BUILD_DIR:-build}
root=$(pwd)

export LARKMOOR_FUZZ_SEED=${LARKMOOR_FUZZ_SEED:-$(((RANDOM << 15 | RANDOM) + 1))}
echo "Fuzz seed of this run: $LARKMOOR_FUZZ_SEED (replay with LARKMOOR_FUZZ_SEED=$LARKMOOR_FUZZ_SEED)"

setup() { bash scripts/setup.sh; }

format() {
  local files
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files '*.cpp' '*.h')
  else
    mapfile -t files < <(find core engine persistence app tests benchmarks tools -name '*.cpp' -o -name '*.h')
  fi
  clang-format --dry-run --Werror "${files[@]}"
}

# Each test runs in one build: the window tests (display*, ui, editing) and the loading of the
# plug-in binaries in the release build, all others in the sanitizer build, where they find faults.
# The patch library's tests run in the release build too: its whole program takes seconds there and
# ten minutes with the sanitizers, so the sanitizer build does not build it.
# The window tests whose folder name carries a suffix after its flavour
# (display_flavour_<Name>_<Variant>_<words>) run in the sanitizer build instead, where the
# framework's assertions and leak detectors run with them.
release_test_folders='^(display|display_[a-z]+|display_flavour_[A-Za-z0-9]+_[0-9]|ui|editing|plugin_host|library)$'
if [ "${LARKMOOR_SKIP_SANITIZERS:-0}" = 1 ]; then release_test_folders=''; fi

build() {
  # Optimised at -O1 (a quarter less compile time than -O2; scripts/run.sh installs a Release
  # build) and without debug information: the tests that run here (windows, plug-in binaries, the
  # library) are few, and a backtrace still names the functions; the sanitizer build, where most
  # tests run, keeps line tables.
  # Every flavour is a plug-in that the hosting test loads: variant "0" as VST3, LV2 and VST 2,
  # and as a Standalone too (the page header's imports are driven through it when it quits), the
  # other variants and the sub-project products as VST3 only (each format costs a wrapper build).
  cmake -S . -B "$build" -G Ninja -DLARKMOOR_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DLARKMOOR_EXTRA_PLUGIN="Larkmoor:0:VST3+LV2+VST+Standalone,Larkmoor:1:VST3,Larkmoor:3:VST3,Vrenn:1:VST3,Zantiphon:1:VST3" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g0 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g0 -DNDEBUG" \
    -DLARKMOOR_TEST_FOLDERS="$release_test_folders"
  cmake --build "$build" -j "$build_jobs"
}

tests() { ctest --test-dir "$build" -j "$jobs" --output-on-failure -LE single; }

sanitizer_skips='^(display|display_[a-z]+|display_flavour_[A-Za-z0-9]+_[0-9]|ui|editing|library)$'

sanitizer_build() {
  cmake -S . -B "$build-asan" -G Ninja -DLARKMOOR_WERROR=ON -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 \
    -DLARKMOOR_SANITIZE=ON -DLARKMOOR_ASSERTIONS=ON -DLARKMOOR_BUILD_BENCHMARKS=OFF -DLARKMOOR_BUILD_PLUGIN=OFF \
    -DLARKMOOR_PREBUILT_RESOURCES="$root/$build" -DLARKMOOR_SKIP_TEST_FOLDERS="$sanitizer_skips" \
    -DLARKMOOR_FUZZ_SECONDS=4
  cmake --build "$build-asan" -j "$build_jobs"
}

sanitizer_tests() {
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir "$build-asan" -j "$jobs" --output-on-failure -LE single
}

tsan_build() {
  cmake -S . -B "$build-tsan" -G Ninja -DLARKMOOR_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLARKMOOR_TSAN=ON \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    -DLARKMOOR_BUILD_PLUGIN=OFF -DLARKMOOR_BUILD_BENCHMARKS=OFF -DLARKMOOR_PREBUILT_RESOURCES="$root/$build"
  cmake --build "$build-tsan" -j "$build_jobs" --target larkmoor_tests_concurrency larkmoor_tests_concurrency_flavour_Larkmoor_0
}

tsan_tests() {
  # FluidSynth's OpenMP runtime is not instrumented: its own threads' bookkeeping is suppressed.
  TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 suppressions=$root/tests/concurrency/tsan-suppressions.txt" \
    ctest --test-dir "$build-tsan" -j "$jobs" --output-on-failure
}

phases=(setup format build tests)
if [ "${LARKMOOR_SKIP_SANITIZERS:-0}" != 1 ]; then
  phases+=(sanitizer_build sanitizer_tests tsan_build tsan_tests)
fi

# A build that follows a test phase starts beside it, at low priority: tests wait on timers and
# windows part of the time, and the build takes the idle cores. The build's own phase then waits
# for it and shows its output.
declare -A beside=([tests]=sanitizer_build [sanitizer_tests]=tsan_build)
declare -A background_pid=() background_start=()

timings=()
current=""
record() { # <phase> <seconds> [note]
  timings+=("$(printf '%-18s %3d:%02d %s' "${1//_/ }" $(($2 / 60)) $(($2 % 60)) "${3:-}")")
}
kill_tree() { # <pid>: the process and everything it started
  local child
  for child in $(pgrep -P "$1"); do kill_tree "$child"; done
  kill "$1" 2>/dev/null || true
}
report() {
  [ -z "$current" ] || record "$current" $((SECONDS - start)) "(failed)"
  for pid in "${background_pid[@]}"; do kill_tree "$pid"; done
  echo "=== Phase timings (min:s)"
  for line in "${timings[@]}"; do echo "  $line"; done
}
trap report EXIT

start_beside() { # <phase>
  local next=${beside[$1]:-}
  [ -n "$next" ] && [[ " ${phases[*]} " == *" $next "* ]] || return 0
  echo "=== ${next//_/ } starts beside ${1//_/ } (output follows in its own phase)"
  mkdir -p "$build"
  (renice -n 10 $BASHPID >/dev/null && "$next") >"$build/$next.log" 2>&1 &
  background_pid[$next]=$!
  background_start[$next]=$SECONDS
}

# A build started beside the tests takes the cores back at its own phase: beside other load on
# the machine it would crawl at low priority (a tenth of a core against a busy loop at nice 0).
# Taking a priority back needs the privilege CI runs with; without it the build stays low.
# The parent first: what it starts afterwards inherits its priority.
raise_priority() { # <pid>: the process and everything it started
  local child
  renice -n 0 -p "$1" >/dev/null 2>&1 || true
  for child in $(pgrep -P "$1"); do raise_priority "$child"; done
}

run_phase() { # <phase>
  local pid=${background_pid[$1]:-}
  if [ -z "$pid" ]; then
    "$1"
    return
  fi
  local status=0
  raise_priority "$pid"
  wait "$pid" || status=$?
  unset "background_pid[$1]"
  cat "$build/$1.log"
  echo "=== ${1//_/ } ran $(((SECONDS - background_start[$1]) / 60)):$(printf %02d $(((SECONDS - background_start[$1]) % 60))) in all"
  return $status
}

for phase in "${phases[@]}"; do
  echo "=== ${phase//_/ }"
  current=$phase
  start=$SECONDS
  note=""
  [ -z "${background_pid[$phase]:-}" ] || note="(the rest after starting beside the tests before it)"
  start_beside "$phase"
  run_phase "$phase"
  current=""
  record "$phase" $((SECONDS - start)) "$note"
  echo "=== ${phase//_/ } took $(((SECONDS - start) / 60)):$(printf %02d $(((SECONDS - start) % 60)))"
done
