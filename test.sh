#!/usr/bin/env bash
# Installs what is missing, checks the format, builds, and runs every test (the GL tests under Xvfb); then builds
# the tests again with AddressSanitizer + UndefinedBehaviorSanitizer, and without AVX2, and runs
# them (so the held state hashes are checked in both builds); then gives each fuzz target a short
# run on its corpus. The soak run (label soak) is left out.
set -euo pipefail
cd "$(dirname "$0")"
./tools/install-deps.sh --test
jobs=$(nproc)
xvfb=(xvfb-run -a -s "-screen 0 1280x1024x24")

echo "== format (.clang-format)"
# The tree stays as clang-format writes it: a file that differs fails the run, naming its lines.
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

echo "== build (build/)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DARX_BUILD_APP=ON -DARX_WERROR=ON >/dev/null
cmake --build build -j"$jobs"
echo "== tests"
"${xvfb[@]}" ctest --test-dir build --output-on-failure -j"$jobs" -LE soak
echo "== validation (docs/validation.md)"
build/arx-validate

echo "== sanitizer build (build-asan/)"
# -O1 keeps the sanitized scenario runs short without hiding reports; line tables (-g1) are all
# a report needs to name its places, at four fifths of the compile time of full debug info.
# Without AVX2 the passes work four rows at a time where the processor lacks it, and the rest of
# the code is compiled for any x86-64: the held hashes must not change.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" -DARX_SANITIZE=ON \
  -DARX_AVX2=OFF -DARX_BUILD_APP=ON -DARX_WERROR=ON >/dev/null
cmake --build build-asan -j"$jobs"
echo "== sanitizer tests"
# Mesa and the X libraries keep allocations until exit that LeakSanitizer would report.
ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$PWD/tools/lsan.supp \
  "${xvfb[@]}" ctest --test-dir build-asan --output-on-failure -j"$jobs" -LE soak

echo "== fuzz smoke"
./tools/ci-fuzz.sh
echo "All tests passed."
