#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds everything and runs all tests: once in a normal build (with
# the plug-in in both audio paths: the product and its page-engine variant "0", both loaded
# through the framework's hosting classes), then once more built with AddressSanitizer and
# UndefinedBehaviourSanitizer without the plug-in binaries, whose format tools load them into
# programs built without the sanitizers (LARKMOOR_SKIP_SANITIZERS=1 skips the second pass).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
build=${LARKMOOR_BUILD_DIR:-build}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLARKMOOR_EXTRA_PLUGIN=Larkmoor:0
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" -j "$jobs" --output-on-failure

if [ "${LARKMOOR_SKIP_SANITIZERS:-0}" != 1 ]; then
  cmake -S . -B "$build-asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DLARKMOOR_SANITIZE=ON -DLARKMOOR_BUILD_BENCHMARKS=OFF -DLARKMOOR_BUILD_PLUGIN=OFF
  cmake --build "$build-asan" -j "$jobs"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir "$build-asan" -j "$jobs" --output-on-failure
fi
