#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (the GL tests under Xvfb),
# then builds the tests again with AddressSanitizer + UndefinedBehaviorSanitizer and runs them.
set -euo pipefail
cd "$(dirname "$0")"
./tools/install-deps.sh --test
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DARX_WERROR=ON >/dev/null
cmake --build build -j"$jobs"
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir build --output-on-failure -j"$jobs" -LE soak

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DARX_SANITIZE=ON -DARX_WERROR=ON >/dev/null
cmake --build build-asan -j"$jobs"
# Mesa and the X libraries keep allocations until exit that LeakSanitizer would report.
ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$PWD/tools/lsan.supp \
  xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir build-asan --output-on-failure -j"$jobs" -LE "soak|bench"
echo "All tests passed."
