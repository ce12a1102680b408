#!/usr/bin/env bash
# The Debian package as a user would install it: built by cpack from the
# build folder into a folder of its own, then checked by lintian, which must
# report no error and no warning; and the sources carry their licence as the
# REUSE convention asks.
#   package.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1
build_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if ! (cd "$build_dir" && cpack -G DEB -B "$work" > "$work/cpack.log" 2>&1); then
  cat "$work/cpack.log"
  echo "cpack could not build the package"
  exit 1
fi
deb=$(ls "$work"/*.deb)
echo "package: $(basename "$deb")"

findings=$(lintian --fail-on none "$deb" 2>&1 || true)
echo "$findings"
if grep -qE '^[EW]: ' <<< "$findings"; then
  echo "lintian reports errors or warnings"
  exit 1
fi

if ! (cd "$source_dir" && reuse lint); then
  echo "reuse lint fails"
  exit 1
fi
echo "package and licences accepted"
