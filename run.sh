#!/usr/bin/env bash
# Installs what is missing, builds, and starts the demo from the repository root.
set -euo pipefail
cd "$(dirname "$0")"
./tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
if [[ ! -x build/arx-demo ]]; then
  echo "The engine is built; the demo program is not there yet."
  exit 0
fi
args=("$@")
headless=0
for a in "${args[@]}"; do [[ "$a" == "--headless" ]] && headless=1; done
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && $headless -eq 0 ]]; then
  echo "No display found: running headless (--headless --run --frames 600 --state -)."
  args=(--headless --run --frames 600 --state - "${args[@]}")
fi
exec build/arx-demo "${args[@]}"
