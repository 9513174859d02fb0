#!/usr/bin/env bash
# Sets up a Debian 12 machine and builds Larkmoor.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"
echo "Built the Larkmoor system library, its tests and benchmarks in build/."
echo "The plug-in and the Standalone application are not part of this build yet."
