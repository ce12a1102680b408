#!/usr/bin/env bash
# Builds and runs the benchmarks, printing each measured ratio.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
for bench in "$root"/build/bench/bench_*; do
  [ -f "$bench" ] && [ -x "$bench" ] || continue
  echo "== $(basename "$bench")"
  QT_QPA_PLATFORM=offscreen HOME=$(mktemp -d) XDG_CONFIG_HOME=$(mktemp -d) "$bench"
done
