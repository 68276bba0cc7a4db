#!/usr/bin/env bash
# CI smoke run of the fuzz targets: each of the three for 60 s on its corpus (about 4 minutes
# with the clang build), one at a time. Fails when any target finds a failing input.
set -euo pipefail
cd "$(dirname "$0")/.."
./fuzz/run.sh 60
