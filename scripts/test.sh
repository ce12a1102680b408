#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless. The
# printing tests also print on a CUPS queue that writes PDF files; it is
# set up for the run and taken down after it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
# Release's optimiser finds warnings the default build type does not: the
# program and its benchmarks build there too, with every warning an error.
cmake -S "$root" -B "$root/build-release" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DPINAFILE_TESTS=OFF >/dev/null
cmake --build "$root/build-release" -j"$(nproc)"
trap 'bash "$root/scripts/print-queue.sh" stop' EXIT
bash "$root/scripts/print-queue.sh" start
cd "$root/build"
ctest --output-on-failure --timeout 600
