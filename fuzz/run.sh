#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each, one after the other in a single process,
# for SECONDS (default 60) on its corpus, seeded from the assets and fuzz/seeds/. Exits
# non-zero when a target finds a crash, hang, memory blow-up or sanitizer report; the input
# is kept under build-fuzz/artifacts/<target>/ and the report is printed. Warnings are not
# errors in this build: the g++ builds hold the code to -Werror, and a warning that only
# clang gives must not stop the fuzzing.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DARX_FUZZ=ON \
  -DARX_BUILD_APP=OFF -DBUILD_TESTING=OFF -DARX_WERROR=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target fuzz_3ds fuzz_Png fuzz_Polyhedron fuzz_Scene >/dev/null

mkdir -p fuzz/corpus-3ds fuzz/corpus-png fuzz/corpus-polyhedron fuzz/corpus-scene
cp -n assets/*.3ds fuzz/corpus-3ds/ 2>/dev/null || true
cp -n assets/*.png fuzz/seeds/png/* fuzz/corpus-png/ 2>/dev/null || true
cp -n fuzz/seeds/polyhedron/* fuzz/corpus-polyhedron/ 2>/dev/null || true
cp -n fuzz/seeds/scene/* scenes/*.json fuzz/corpus-scene/ 2>/dev/null || true

status=0
for t in 3ds:3ds Png:png Polyhedron:polyhedron Scene:scene; do
  target=${t%%:*}
  name=${t##*:}
  corpus=fuzz/corpus-${name}
  artifacts=build-fuzz/artifacts/${target}
  log=build-fuzz/fuzz-${target}.log
  rm -rf "$artifacts"
  mkdir -p "$artifacts"
  dict=()
  [[ -f fuzz/${name}.dict ]] && dict=(-dict="fuzz/${name}.dict")
  echo "fuzz_${target}: ${seconds} s on ${corpus}"
  # The loaders name each rejected file on standard error and the shape build dumps to
  # standard output: both are closed (libFuzzer and the sanitizers report on a copy). A single
  # allocation beyond 512 MB is a failure (no valid input needs a tenth of it: the largest
  # texture is 64 MB), and so is an input that takes 30 s, on a machine that may be busy.
  rc=0
  build-fuzz/fuzz/fuzz_${target} -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -malloc_limit_mb=512 \
    -close_fd_mask=3 "${dict[@]}" -artifact_prefix="$artifacts/" -print_final_stats=1 "$corpus" \
    >"$log" 2>&1 || rc=$?
  grep -E "^(stat::number_of_executed_units|stat::peak_rss_mb|#[0-9]+[[:space:]]+DONE)" "$log" || true
  if [[ $rc -ne 0 ]] || [[ -n "$(ls -A "$artifacts")" ]]; then
    echo "fuzz_${target}: FAILED (exit ${rc}); inputs in ${artifacts}:"
    ls "$artifacts"
    grep -E -A40 "^==[0-9]+==(ERROR|WARNING)|^ALARM|deadly signal|out-of-memory" "$log" | head -80 || true
    status=1
  fi
done
exit $status
