#!/usr/bin/env bash
# Runs a fuzz program with a seed: LARKMOOR_FUZZ_SEED when set (to replay a run), otherwise a
# new one each run. The seed is printed first, so that a failing run can be replayed.
set -u
seed=${LARKMOOR_FUZZ_SEED:-$(((RANDOM << 15 | RANDOM) + 1))}
echo "fuzz seed: $seed (replay with LARKMOOR_FUZZ_SEED=$seed)"
exec "$@" -seed="$seed"
