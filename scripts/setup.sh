#!/usr/bin/env bash
# Installs what the build and the tests need, and only what is missing.
set -euo pipefail

packages=(
  cmake g++ ninja-build pkg-config ccache
  qtbase5-dev qtbase5-dev-tools libqt5serialport5-dev libhidapi-dev
  clang libclang-rt-dev
  xvfb xauth fonts-dejavu-core
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
