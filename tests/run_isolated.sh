#!/usr/bin/env bash
# Runs one test binary with a private home and XDG folders, headless.
set -eu
scratch=$(mktemp -d)
trap 'chmod -R u+w "$scratch" 2>/dev/null; rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/config" "$scratch/data" "$scratch/cache" "$scratch/runtime" "$scratch/home/Documents"
chmod 700 "$scratch/runtime"
export HOME="$scratch/home"
export XDG_CONFIG_HOME="$scratch/config"
export XDG_DATA_HOME="$scratch/data"
export XDG_CACHE_HOME="$scratch/cache"
export XDG_RUNTIME_DIR="$scratch/runtime"
export XDG_DOCUMENTS_DIR="$scratch/home/Documents"
export QT_QPA_PLATFORM=offscreen
# Never the user's session bus: tests that need a bus start their own.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$scratch/no-session-bus"
unset DESKTOP_STARTUP_ID XDG_ACTIVATION_TOKEN
export QTEST_FUNCTION_TIMEOUT=120000
export LANG=C.UTF-8
exec "$@"
