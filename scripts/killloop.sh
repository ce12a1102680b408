#!/usr/bin/env bash
# Kills an in-place register writer at random moments, many times over, and
# checks that every card it had taken in is in the register or among its
# previous versions once it has been written. The register's folder takes no new files, so every
# write is in place. Run as root (the writer runs as nobody).
# Usage: bash scripts/killloop.sh [KILLS]   (150 by default)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kills=${1:-150}
cmake --build "$root/build" --target inplacewriter -j"$(nproc)" >/dev/null
writer="$root/build/bench/inplacewriter"

work=$(mktemp -d /tmp/pinafile-kill-XXXXXX)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
chmod 755 "$work"
mkdir "$work/shared" "$work/versions"
printf 'Start\xc6the first card\r' > "$work/shared/Reg"
chmod 666 "$work/shared/Reg"
chmod 555 "$work/shared"
chmod 777 "$work/versions"
: > "$work/taken"
chmod 666 "$work/taken"

for ((i = 1; i <= kills; i++)); do
  setpriv --reuid=nobody --regid=nogroup --clear-groups "$writer" "$work/shared/Reg" "$work/versions" >>"$work/taken" 2>>"$work/errors" &
  pid=$!
  sleep "0.0$((RANDOM % 9 + 1))"
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  # The next round starts from whatever the kill left.
  if [ "$(wc -c < "$work/shared/Reg")" -eq 0 ] || ! grep -aq $'\xc6' "$work/shared/Reg"; then
    printf 'Start\xc6the first card\r' > "$work/shared/Reg"
    echo "round $i: the register was left without cards; refilled" >>"$work/refilled"
  fi
done

# Cards are written as "Card PID-N" followed by the delta byte.
lost=0
while read -r card; do
  [ -n "$card" ] || continue
  if ! grep -aqF -- "$card"$'\xc6' "$work/shared/Reg" && ! grep -raqF -- "$card"$'\xc6' "$work/versions"; then
    echo "LOST: $card"
    lost=$((lost + 1))
  fi
done < "$work/taken"
taken=$(grep -c . "$work/taken" || true)
versions=$(find "$work/versions" -name '*.register' | wc -l)
unfinished=$(find "$work/versions" -name '*.unfinished' | wc -l)
echo "kills: $kills; cards taken in: $taken; lost: $lost"
echo "register: $(wc -c < "$work/shared/Reg") bytes; versions kept: $versions; unfinished saves left: $unfinished"
echo "rounds that found the register without cards: $(cat "$work/refilled" 2>/dev/null | wc -l)"
[ "$lost" -eq 0 ]
