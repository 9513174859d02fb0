#!/usr/bin/env bash
# Installs everything Larkmoor needs to build, run and test on Debian 12; with --fuzz, also the
# compiler scripts/fuzz.sh builds with.
# Idempotent: a second run with everything present does nothing noticeable.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  juce-modules-source fst-dev
  libfluidsynth-dev libjack-jackd2-dev
  liblilv-dev
  zlib1g-dev libpng-dev libjpeg-dev libflac-dev libvorbis-dev libogg-dev
  libcurl4-openssl-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth openbox fonts-dejavu-core fonts-open-sans fontconfig libxtst-dev x11-utils
  zenity
  fluid-soundfont-gm
  clang-format ccache procps lld
)
# scripts/fuzz.sh builds with clang and its libFuzzer runtime.
if [ "${1:-}" = "--fuzz" ]; then packages+=(clang libclang-rt-14-dev); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
