#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless. The
# printing tests also print on a CUPS queue that writes PDF files; it is
# set up for the run and taken down after it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
trap 'bash "$root/scripts/print-queue.sh" stop' EXIT
bash "$root/scripts/print-queue.sh" start
cd "$root/build"
ctest --output-on-failure --timeout 600
