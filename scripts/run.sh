#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds the Larkmoor plug-in (VST 2, VST3, LV2 and the Standalone
# application), copies the plug-ins into the user's plug-in folders (~/.vst, ~/.vst3, ~/.lv2)
# and starts the Standalone application.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# A release build of its own: what is installed carries no debugging information (a build with
# it makes plug-ins of about 80 MB each).
build=${LARKMOOR_BUILD_DIR:-build-release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j "$(nproc)" --target Larkmoor_All

artefacts="$build/plugin/Larkmoor_artefacts/Release"
mkdir -p "$HOME/.vst3" "$HOME/.lv2" "$HOME/.vst"
rm -rf "$HOME/.vst3/Larkmoor.vst3" "$HOME/.lv2/Larkmoor.lv2"
cp -r "$artefacts/VST3/Larkmoor.vst3" "$HOME/.vst3/"
cp -r "$artefacts/LV2/Larkmoor.lv2" "$HOME/.lv2/"
installed=("$HOME/.vst3/Larkmoor.vst3" "$HOME/.lv2/Larkmoor.lv2")
if [ -f "$artefacts/VST/libLarkmoor.so" ]; then
  cp "$artefacts/VST/libLarkmoor.so" "$HOME/.vst/Larkmoor.so"
  installed+=("$HOME/.vst/Larkmoor.so")
fi
# Whatever symbols the linker left for debuggers go too.
find "${installed[@]}" -name '*.so' -type f -exec strip --strip-unneeded {} +
echo "Installed the plug-ins: ~/.vst3/Larkmoor.vst3, ~/.lv2/Larkmoor.lv2, ~/.vst/Larkmoor.so"
du -sh "${installed[@]}"

if [ -z "${DISPLAY:-}" ]; then
  echo "No display: not starting the Standalone application ($artefacts/Standalone/Larkmoor)."
  exit 0
fi
echo "Starting the Standalone application (Transport menu: Play, Stop, Loop)."
exec "$artefacts/Standalone/Larkmoor"
