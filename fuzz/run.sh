#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for SECONDS (default 60) on its corpus,
# seeded from the assets. Exits non-zero when a target finds a crash, hang or sanitizer report.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DARX_FUZZ=ON \
  -DARX_BUILD_APP=OFF -DBUILD_TESTING=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target fuzz_3ds fuzz_Png fuzz_Polyhedron

mkdir -p fuzz/corpus-3ds fuzz/corpus-png fuzz/corpus-polyhedron
cp -n assets/*.3ds fuzz/corpus-3ds/ 2>/dev/null || true
cp -n assets/*.png fuzz/corpus-png/ 2>/dev/null || true
cp -n fuzz/seeds/polyhedron/* fuzz/corpus-polyhedron/ 2>/dev/null || true

status=0
for t in 3ds:3ds Png:png Polyhedron:polyhedron; do
  target=${t%%:*}
  corpus=fuzz/corpus-${t##*:}
  echo "fuzz_${target}: ${seconds} s on ${corpus}"
  build-fuzz/fuzz/fuzz_${target} -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix=build-fuzz/crash-${target}- -print_final_stats=1 "$corpus" 2>&1 \
    | grep -E "^(stat::number_of_executed_units|stat::peak_rss|#[0-9]+ +DONE|==[0-9]+==ERROR|SUMMARY|Done)" || true
  if ls build-fuzz/crash-${target}-* >/dev/null 2>&1; then
    echo "fuzz_${target}: found a failing input: $(ls build-fuzz/crash-${target}-*)"
    status=1
  fi
done
exit $status
