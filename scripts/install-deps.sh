#!/usr/bin/env bash
# Installs what Pinafile needs to build, run and be tested on Debian 12,
# skipping packages that are already there.
set -euo pipefail

packages=(
  cmake g++ make
  qt6-base-dev
  fonts-dejavu-core
  libbenchmark-dev
  poppler-utils
  pkg-config libgsf-1-dev
  qt6-base-private-dev
  # the install check: desktop entry, AppStream and MIME checkers
  desktop-file-utils appstream shared-mime-info
  # the Debian package: cpack's dependency scan
  dpkg-dev file
  libxcb-damage0-dev xvfb
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  as_root=()
else
  as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
