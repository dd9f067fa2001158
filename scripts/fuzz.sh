#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan+UBSan) and runs each for FUZZ_SECONDS (default 20).
# Run longer by hand: FUZZ_SECONDS=600 bash scripts/fuzz.sh, or one target:
#   build-fuzz/tests/fuzz/<target> -max_total_time=600 tests/fuzz/corpus/<target>
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
seconds=${FUZZ_SECONDS:-20}
CC=clang CXX=clang++ bash scripts/build.sh build-fuzz -DCMAKE_BUILD_TYPE=Debug -DZRB_SANITIZE=ON -DZRB_FUZZ=ON
status=0
while read -r target; do
  [ -n "$target" ] || continue
  exe=$(find build-fuzz/tests/fuzz -maxdepth 1 -type f -name "$target" | head -n 1)
  corpus_in="tests/fuzz/corpus/$target"
  work=$(mktemp -d)
  [ -d "$corpus_in" ] && cp -r "$corpus_in"/. "$work"/
  echo "=== fuzz $target for ${seconds}s"
  if ! UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ASAN_OPTIONS=detect_leaks=1 \
      "$exe" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="build-fuzz/$target-" \
      "$work" 2>"build-fuzz/$target.log"; then
    echo "FAILED: $target (see build-fuzz/$target.log)"; tail -n 40 "build-fuzz/$target.log"; status=1
  else
    grep -E '^stat::number_of_executed_units' "build-fuzz/$target.log" | sed "s/^/$target: /" || true
  fi
  rm -rf "$work"
done < build-fuzz/fuzzers.txt
exit $status
