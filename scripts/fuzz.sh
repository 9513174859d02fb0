#!/usr/bin/env bash
# Builds the libFuzzer programs and runs one of them from its seed inputs, for as long as asked:
#   scripts/fuzz.sh TARGET [MINUTES]     e.g. scripts/fuzz.sh hoststate 10
#   scripts/fuzz.sh list                 the targets (tests/fuzz/<Name>FuzzTarget.cpp, in lower case)
# Everything in the programs is built with clang, AddressSanitizer and UndefinedBehaviourSanitizer
# and libFuzzer's coverage: the system's code and the framework's modules alike, so a fault the
# framework makes on the system's behalf is found as well. The build goes to build-fuzz
# (LARKMOOR_FUZZ_BUILD_DIR); it reuses the generated resources of the release build (build, or
# LARKMOOR_BUILD_DIR), which it configures and builds that far when needed.
# The run stops after MINUTES (default 10) or LARKMOOR_FUZZ_MAX_RUNS inputs, or at the first
# crash, leak, time-out (LARKMOOR_FUZZ_TIMEOUT seconds per input, default 20) or undefined
# behaviour; the failing input is written as crash-*, timeout-* or leak-* to the work folder
# build-fuzz/runs/TARGET, where the inputs found along the way go too (the seed folder stays as
# committed). Add a mended crash input to tests/fuzz/corpus/TARGET so that every run replays it.
# Each run starts at the bound of the reader its target feeds: larkmoor_fuzz_bound_seeds
# (tests/fuzz/FuzzBoundSeeds.cpp) writes well-formed inputs of that size (a picture, a MIDI file,
# containers, documents, a zip, scripts, filled with repeated content) into the work folder's
# bound/, which the run reads beside the committed seeds, and gives the longest input the run tries
# (-max_len): the reader's bound, or less where an input there costs too much of the time-out with
# the sanitizers (its table says why, per target). The fuzzer keeps those seeds in its corpus
# although they add little coverage of their own (-keep_seed=1), so that it mutates them at the
# bound, and its length control is off (-len_control=0): libFuzzer otherwise grows inputs only by
# small steps from the seeds' sizes (in ten minutes a few kilobytes, far below a bound of
# megabytes).
# LARKMOOR_FUZZ_JOBS sets the build's parallel jobs (default: all cores); further libFuzzer
# options may follow in LARKMOOR_FUZZ_OPTIONS.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

if [ $# -lt 1 ]; then
  echo "usage: scripts/fuzz.sh TARGET [MINUTES]   (scripts/fuzz.sh list names the targets)" >&2
  exit 2
fi
target=$1
minutes=${2:-10}
targets=$(for f in tests/fuzz/*FuzzTarget.cpp; do basename "$f" FuzzTarget.cpp; done | tr '[:upper:]' '[:lower:]')
if [ "$target" = list ]; then
  echo "$targets"
  exit 0
fi
if ! grep -qx "$target" <<<"$targets"; then
  echo "no fuzz target '$target'; the targets are:" $targets >&2
  exit 2
fi
bash scripts/setup.sh --fuzz

build=${LARKMOOR_FUZZ_BUILD_DIR:-build-fuzz}
release=${LARKMOOR_BUILD_DIR:-build}
jobs=${LARKMOOR_FUZZ_JOBS:-$(nproc)}

if [ ! -f "$release/LarkmoorResources.cmake" ]; then
  cmake -S . -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLARKMOOR_EXTRA_PLUGIN=Larkmoor:0 \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
fi
cmake --build "$release" -j "$jobs" --target larkmoor_resources

sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="$sanitizers -fsanitize=fuzzer-no-link" -DCMAKE_C_FLAGS="$sanitizers -fsanitize=fuzzer-no-link" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DLARKMOOR_LIBFUZZER=ON -DLARKMOOR_BUILD_BENCHMARKS=OFF -DLARKMOOR_BUILD_PLUGIN=OFF \
  -DLARKMOOR_TEST_FOLDERS='^fuzz$' -DLARKMOOR_PREBUILT_RESOURCES="$root/$release" >/dev/null
cmake --build "$build" -j "$jobs" --target "larkmoor_fuzz_$target" larkmoor_fuzz_bound_seeds

work="$root/$build/runs/$target"
mkdir -p "$work/found"
cd "$work"
# The inputs at the bound are written anew for each run, from the bounds of the code as built.
rm -rf "$work/bound"
max_len=$("$root/$build/tests/fuzz/larkmoor_fuzz_bound_seeds" "$target" "$work/bound")
# The targets write below HOME and TMPDIR and run with no display they can reach, as every test
# process does (tests/support/isolate.sh: a fresh folder of the run's own).
# shellcheck disable=SC2086
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1} \
  UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:abort_on_error=1:print_stacktrace=1} \
  bash "$root/tests/support/isolate.sh" "$root/$build/tests/fuzz/larkmoor_fuzz_$target" -max_total_time=$((minutes * 60)) \
  ${LARKMOOR_FUZZ_MAX_RUNS:+-runs=$LARKMOOR_FUZZ_MAX_RUNS} -timeout="${LARKMOOR_FUZZ_TIMEOUT:-20}" \
  -max_len="$max_len" -len_control=0 -keep_seed=1 -rss_limit_mb=2048 -print_final_stats=1 ${LARKMOOR_FUZZ_OPTIONS:-} \
  "$work/found" $([ -d "$root/tests/fuzz/corpus/$target" ] && echo "$root/tests/fuzz/corpus/$target") "$work/bound"
