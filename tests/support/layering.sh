#!/usr/bin/env bash
# Checks that the folder libraries call one way: each library's undefined
# symbols that another of our libraries defines must come from a library it
# may use. Arguments: NAME=ARCHIVE:ALLOWED,ALLOWED... for each library.
set -euo pipefail
declare -A archive allowed
names=()
for spec in "$@"; do
  name=${spec%%=*}
  rest=${spec#*=}
  archive[$name]=${rest%%:*}
  allowed[$name]=${rest#*:}
  names+=("$name")
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for name in "${names[@]}"; do
  nm --defined-only --extern-only "${archive[$name]}" 2>/dev/null | awk 'NF == 3 { print $3 }' | sort -u > "$work/$name.defined"
  nm --undefined-only "${archive[$name]}" 2>/dev/null | awk '{ print $NF }' | sort -u > "$work/$name.undefined"
done

wrong=0
for name in "${names[@]}"; do
  for other in "${names[@]}"; do
    [ "$other" != "$name" ] || continue
    case ",${allowed[$name]}," in *",$other,"*) continue ;; esac
    # What this library takes from one it must not use.
    comm -12 "$work/$name.undefined" "$work/$other.defined" > "$work/taken"
    if [ -s "$work/taken" ]; then
      echo "$name calls into $other, which it must not use:"
      c++filt < "$work/taken" | head -n 5 | sed 's/^/  /'
      wrong=1
    fi
  done
done
[ "$wrong" -eq 0 ] && echo "every library calls only the libraries below it"
exit "$wrong"
