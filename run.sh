#!/usr/bin/env bash
# Installs what is missing, builds, and starts the demo from the repository root.
set -euo pipefail
cd "$(dirname "$0")"
# Only the program writes to standard output, so that `./run.sh --state - | ...` reads its
# document alone; the set-up and build report on standard error.
exec 3>&1 1>&2
./tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Only the program and what it links: the tests, benchmarks and tools are test.sh's to build.
cmake --build build -j"$(nproc)" --target arx-demo
args=("$@")
# Started without options, the program leaves out the shape-build lines that would fill the
# console before the window is of use (d still dumps a shape); any option of the user's keeps
# them as the program's default has them.
if [[ ${#args[@]} -eq 0 ]]; then
  args=(--quiet)
fi
headless=0
for a in "${args[@]}"; do [[ "$a" == "--headless" ]] && headless=1; done
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && $headless -eq 0 ]]; then
  echo "No display found: running headless (--headless --quiet --frames 600 --state -)."
  args=(--headless --quiet --frames 600 --state - "${args[@]}")
fi
exec build/arx-demo "${args[@]}" 1>&3 3>&-
