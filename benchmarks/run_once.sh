#!/usr/bin/env bash
# Runs every benchmark of a benchmark program once with the smallest run (one iteration where the
# benchmark does not fix its own count), so that none can rot unseen: fails when the program
# fails or when any benchmark reports an error (SkipWithError, "error_occurred" in the JSON
# output). Measures nothing; run the program by hand for numbers. A benchmark that fixes its own
# count of iterations runs a few of them (LARKMOOR_BENCHMARK_ONCE, RunLength.h).
#   run_once.sh <benchmark program> [more arguments]
set -u
program=$1
shift
out=$(mktemp "${TMPDIR:-/tmp}/benchmarks-XXXXXX.json")
trap 'rm -f "$out"' EXIT
LARKMOOR_BENCHMARK_ONCE=1 "$program" --benchmark_min_time=0 --benchmark_out="$out" --benchmark_out_format=json "$@"
status=$?
if [ "$status" != 0 ]; then
  echo "the benchmark program failed (exit status $status)"
  exit 1
fi
if ! grep -q '"name"' "$out"; then
  echo "no benchmark ran"
  exit 1
fi
if grep -q '"error_occurred": true' "$out"; then
  echo "benchmarks that reported an error:"
  grep -B 30 '"error_occurred": true' "$out" | grep '"name"' | sed 's/^ */  /'
  grep '"error_message"' "$out" | sed 's/^ */  /'
  exit 1
fi
