#!/usr/bin/env bash
# Installs the Debian packages that the build (and, with --test, the tests and
# benchmarks) need, when some are missing. Idempotent: does nothing when all are there.
set -euo pipefail

packages=(cmake g++ pkg-config lib3ds-dev libpng-dev zlib1g-dev libglfw3-dev libx11-dev libxrandr-dev
  libgl-dev libglu1-mesa-dev libfreetype-dev fonts-liberation2 nlohmann-json3-dev libimgui-dev libcli11-dev libgtest-dev
  libbenchmark-dev)
if [[ "${1:-}" == "--test" ]]; then
  packages+=(xvfb xauth libgl1-mesa-dri xdotool libbullet-dev clang libclang-rt-14-dev clang-format python3-jsonschema)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -ne 0 ]]; then
  echo "Missing Debian packages: ${missing[*]}" >&2
  echo "Install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
apt-get update -qq
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
