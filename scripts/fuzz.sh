#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a while
# (FUZZ_SECONDS, 60 by default), one after the other, over a copy of its
# seeds; targets named as arguments (wordxml, register, …) run alone. A
# crash leaves its input in build-fuzz/findings/ and fails the script.
#
# --coverage builds the targets for source-based coverage instead (in
# build-fuzz-coverage/), replays the seeds of the Word targets and prints
# the line and branch coverage of the Word readers; it fails when a reader
# has less than 85 % of its lines covered.
#
# The Word targets start from the committed corpus and from seeds written
# at build time by fuzz_wordseeds: the documents the tests build, each
# .docx repacked uncompressed, and the markup and streams of every .doc and
# .docx for fuzz_wordxml and fuzz_wordbinary.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${FUZZ_SECONDS:-60}
coverage=false
if [ "${1:-}" = --coverage ]; then
  coverage=true
  shift
fi
word_targets=(wordtext wordxml wordbinary)
if [ $# -gt 0 ]; then
  targets=("$@")
elif $coverage; then
  targets=("${word_targets[@]}")
else
  targets=(register preferences "${word_targets[@]}")
fi
# Every file of the readers' library (pinafile_wordtext) and the byte filter.
readers=(wordtext.cpp gliblog.cpp wordbinary.cpp wordbinaryprops.cpp wordbinarylists.cpp wordfields.cpp
  wordxml.cpp wordxmlfeed.cpp wordxmllists.cpp wordxmlstyles.cpp wordlists.cpp symbolfonts.cpp wordfilter.cpp)

bash "$root/scripts/install-deps.sh"
if ! command -v clang++ >/dev/null || ! command -v llvm-cov >/dev/null \
  || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${as_root[@]}" apt-get update -qq
  "${as_root[@]}" apt-get install -y -qq --no-install-recommends clang libclang-rt-14-dev llvm
fi

is_word() {
  case $1 in wordtext | wordxml | wordbinary) return 0 ;; *) return 1 ;; esac
}

if $coverage; then
  build="$root/build-fuzz-coverage"
  flags=(-DPINAFILE_FUZZ_COVERAGE=ON)
else
  build="$root/build-fuzz"
  flags=(-DPINAFILE_FUZZ_COVERAGE=OFF)
fi
cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPINAFILE_FUZZ=ON -DPINAFILE_TESTS=OFF -DPINAFILE_BENCH=OFF "${flags[@]}" >/dev/null
build_targets=(fuzz_wordseeds)
for target in "${targets[@]}"; do
  build_targets+=("fuzz_$target")
done
nice -n 10 cmake --build "$build" -j"$(nproc)" $(printf -- '--target %s ' "${build_targets[@]}")

# libgsf leaks a few allocations on damaged compound files: the leak
# check skips them, which needs the slow unwinder to see libgsf's frames.
export ASAN_OPTIONS=fast_unwind_on_malloc=0
export LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp"

# The seeds written from the documents of the corpus and those the tests build.
rm -rf "$build/seeds"
LLVM_PROFILE_FILE="$build/wordseeds.profraw" "$build/fuzz/fuzz_wordseeds" "$build/seeds" \
  "$root"/fuzz/corpus/wordtext/*.doc "$root"/fuzz/corpus/wordtext/*.docx
cat "$root/fuzz/wordxml.dict" "$root/fuzz/wordbinary.dict" >"$build/wordtext.dict"

# The folders a target's seeds are in.
seed_folders() {
  if [ -d "$root/fuzz/corpus/$1" ]; then echo "$root/fuzz/corpus/$1"; fi
  if is_word "$1"; then echo "$build/seeds/$1"; fi
}

if $coverage; then
  profiles="$build/profiles"
  rm -rf "$profiles"
  mkdir -p "$profiles"
  objects=()
  for target in "${targets[@]}"; do
    # Each input once, by name: the coverage build has no fuzzing loop.
    mapfile -t inputs < <(seed_folders "$target" | xargs -I{} find {} -type f)
    if ! LLVM_PROFILE_FILE="$profiles/$target-%p.profraw" "$build/fuzz/fuzz_$target" \
      "${inputs[@]}" >"$build/fuzz_$target.log" 2>&1; then
      tail -n 20 "$build/fuzz_$target.log" >&2
      exit 1
    fi
    objects+=(-object "$build/fuzz/fuzz_$target")
  done
  llvm-profdata merge -sparse "$profiles"/*.profraw -o "$profiles/merged.profdata"
  # The readers' rows, under the header; llvm-cov's own filters miss the
  # paths ccache makes relative.
  report=$(llvm-cov report "${objects[@]:1}" -instr-profile="$profiles/merged.profdata" \
    --show-region-summary=false --show-instantiation-summary=false |
    awk -v readers=" ${readers[*]} " 'NR <= 2 { print; next } { n = split($1, p, "/") }
      index(readers, " " p[n] " ") { print }')
  echo "$report"
  # Lines Missed Cover come after the functions' three columns.
  low=$(echo "$report" | awk 'NR > 2 { cover = $(NF - 3); sub("%", "", cover); if (cover + 0 < 85) print $1 }')
  if [ -n "$low" ]; then
    echo "fuzz: less than 85 % of the lines covered:" $low >&2
    exit 1
  fi
  exit 0
fi

mkdir -p "$build/findings"
status=0
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  while read -r folder; do
    cp -n "$folder/"* "$corpus/" 2>/dev/null || true
  done < <(seed_folders "$target")
  options=()
  if is_word "$target"; then
    # The seeds are whole documents: no growing from short inputs first.
    options=(-len_control=0 -max_len=100000)
    case $target in
      wordtext) options+=(-dict="$build/wordtext.dict") ;;
      *) options+=(-dict="$root/fuzz/$target.dict") ;;
    esac
  fi
  echo "== fuzz_$target for ${seconds}s"
  if ! nice -n 10 "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 "${options[@]}" \
      -artifact_prefix="$build/findings/$target-" "$corpus" 2>"$build/fuzz_$target.log"; then
    status=1
  fi
  grep -E "^(Done|stat::number_of_executed_units|==[0-9]+==ERROR|SUMMARY)" "$build/fuzz_$target.log" || true
done
exit $status
