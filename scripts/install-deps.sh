#!/usr/bin/env bash
# Installs what Pinafile needs to build, run and be tested on Debian 12,
# skipping packages that are already there. Prints one line a step; apt's
# own output is shown only when a step fails.
set -euo pipefail

packages=(
  cmake g++ make
  # shares compiled objects between builds of several checkouts
  ccache
  qt6-base-dev
  fonts-dejavu-core
  libbenchmark-dev
  poppler-utils
  pkg-config libgsf-1-dev
  # the desktop's list of recently used files, through GLib's bookmark file
  libglib2.0-dev
  # the digests of cards kept in previous versions (a header-only hash)
  libxxhash-dev
  # Qt's platform interface, which hands a later launch's X11 startup id on
  qt6-base-private-dev
  # a private session bus for each test of the running program
  dbus-daemon
  # the install check: desktop entry, AppStream and MIME checkers
  desktop-file-utils appstream shared-mime-info
  # the Debian package: cpack's dependency scan, and the checks of the
  # package and of the sources' licences
  dpkg-dev file lintian reuse
  libxcb-damage0-dev xvfb
  # the Wayland test: a headless compositor, Qt's Wayland platform, and
  # what its weston module is built from
  weston qt6-wayland libweston-10-dev wayland-protocols libwayland-bin
  # the print queue the printing tests print to, and the CUPS headers
  # the print job asks the queue's state with
  cups cups-client printer-driver-cups-pdf libcups2-dev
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

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
else
  as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
log=$(mktemp)
trap 'rm -f "$log"' EXIT

# Runs one step quietly; on failure shows what it printed and stops.
step() {
  local what=$1
  shift
  echo "$what"
  if ! "$@" >"$log" 2>&1 </dev/null; then
    cat "$log" >&2
    echo "install-deps: failed: $what" >&2
    exit 1
  fi
}

step "Updating the package lists" "${as_root[@]}" apt-get update -qq
step "Installing: ${missing[*]}" \
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
