#!/usr/bin/env bash
# Installs what is missing, builds, and starts the demo from the repository root.
set -euo pipefail
cd "$(dirname "$0")"
# Only the program writes to standard output, so that `./run.sh --state - | ...` reads its
# document alone; the set-up and build report on standard error.
exec 3>&1 1>&2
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
  echo "No display found: running headless (--headless --quiet --frames 600 --state -)."
  args=(--headless --quiet --frames 600 --state - "${args[@]}")
fi
exec build/arx-demo "${args[@]}" 1>&3 3>&-
