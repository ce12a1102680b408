#!/usr/bin/env bash
# Installs what is missing, builds the program (not its tests), and starts
# Pinafile with any register files given as arguments.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" pinafile
exec "$root/build/pinafile" "$@"
