#!/usr/bin/env bash
# Installs what is missing, builds, makes the Debian package and installs
# it, so that `pinafile` is on the PATH and registers open from the desktop.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
cd "$root/build"
rm -f pinafile_*.deb
cpack -G DEB
if [ "$(id -u)" -eq 0 ]; then
  as_root=()
else
  as_root=(sudo)
fi
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "$root"/build/pinafile_*.deb
