#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan+UBSan) and runs each for FUZZ_SECONDS (default 20),
# all at once. Any finding fails the run. Run longer by hand, e.g.
#   FUZZ_SECONDS=600 bash scripts/fuzz.sh
# or one target on its seed corpus (new inputs land in the folder given first):
#   build-fuzz/tests/fuzz/<target> -max_total_time=600 /tmp/corpus tests/fuzz/corpus/<target>
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
seconds=${FUZZ_SECONDS:-20}
CC=clang CXX=clang++ bash scripts/build.sh build-fuzz -DCMAKE_BUILD_TYPE=Debug -DZRB_SANITIZE=ON -DZRB_FUZZ=ON

run_one() {
  local target=$1 work
  work=$(mktemp -d)
  [ -d "tests/fuzz/corpus/$target" ] && cp -r "tests/fuzz/corpus/$target"/. "$work"/
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ASAN_OPTIONS=detect_leaks=1 \
    LSAN_OPTIONS=suppressions="$root/tests/lsan.supp" QT_QPA_PLATFORM=offscreen \
    "build-fuzz/tests/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="build-fuzz/$target-" "$work" >"build-fuzz/$target.log" 2>&1
  local rc=$?
  rm -rf "$work"
  return $rc
}

echo "=== fuzzing every target for ${seconds}s"
pids=()
targets=()
while read -r target; do
  [ -n "$target" ] || continue
  run_one "$target" &
  pids+=($!)
  targets+=("$target")
done < build-fuzz/fuzzers.txt

status=0
for i in "${!pids[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "build-fuzz/$t.log")
    echo "$t: ${runs:-?} runs, no findings"
  else
    echo "FAILED: $t (log build-fuzz/$t.log)"
    tail -n 40 "build-fuzz/$t.log"
    status=1
  fi
done
exit $status
