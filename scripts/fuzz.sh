#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan+UBSan) and runs each for FUZZ_SECONDS (default 20),
# one core each, as many at a time as there are cores (or FUZZ_JOBS), so that every target gets its
# full time on a core of its own however many targets there are. Any finding fails the run. At the
# end a table gives each target's number of runs. Run longer by hand, e.g.
#   FUZZ_SECONDS=600 bash scripts/fuzz.sh
# or on a shared machine with fewer at a time:
#   FUZZ_JOBS=3 bash scripts/fuzz.sh
# or one target on its seed corpus (new inputs land in the folder given first):
#   build-fuzz/tests/fuzz/<target> -max_total_time=600 /tmp/corpus tests/fuzz/corpus/<target>
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
seconds=${FUZZ_SECONDS:-20}
cores=${FUZZ_JOBS:-$(nproc 2>/dev/null || echo 2)}
CC=clang CXX=clang++ bash scripts/build.sh build-fuzz -DCMAKE_BUILD_TYPE=Debug -DZRB_SANITIZE=ON -DZRB_FUZZ=ON

# Quarantine of freed memory kept small and no fill of new blocks: with ASan's defaults a target
# spends much of its time faulting in fresh pages. Use after free within an input is still caught.
asan_options=detect_leaks=1:quarantine_size_mb=16:max_malloc_fill_size=0

run_one() {
  local target=$1 work rc=0
  work=$(mktemp -d)
  [ -d "tests/fuzz/corpus/$target" ] && cp -r "tests/fuzz/corpus/$target"/. "$work"/
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ASAN_OPTIONS=$asan_options \
    LSAN_OPTIONS=suppressions="$root/tests/lsan.supp" QT_QPA_PLATFORM=offscreen \
    "build-fuzz/tests/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="build-fuzz/$target-" "$work" >"build-fuzz/$target.log" 2>&1 || rc=$?
  rm -rf "$work"
  return $rc
}

status=0
declare -A outcome=() # target -> "runs result"
report() {
  local target=$1 rc=$2 runs
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "build-fuzz/$target.log")
  if [ "$rc" -eq 0 ]; then
    echo "$target: ${runs:-?} runs, no findings"
    outcome[$target]="${runs:-?} ok"
  else
    echo "FAILED: $target (log build-fuzz/$target.log)"
    tail -n 40 "build-fuzz/$target.log"
    outcome[$target]="${runs:-?} FAILED"
    status=1
  fi
}

echo "=== fuzzing every target for ${seconds}s, $cores at a time"
declare -A running=() # pid -> target
while read -r target; do
  [ -n "$target" ] || continue
  if [ "${#running[@]}" -ge "$cores" ]; then
    rc=0
    wait -n -p done_pid "${!running[@]}" || rc=$?
    report "${running[$done_pid]}" "$rc"
    unset "running[$done_pid]"
  fi
  run_one "$target" &
  running[$!]=$target
done < build-fuzz/fuzzers.txt

while [ "${#running[@]}" -gt 0 ]; do
  rc=0
  wait -n -p done_pid "${!running[@]}" || rc=$?
  report "${running[$done_pid]}" "$rc"
  unset "running[$done_pid]"
done

echo "=== runs in ${seconds}s"
while read -r target; do
  [ -n "$target" ] || continue
  # shellcheck disable=SC2086
  printf '%-32s %12s %s\n' "$target" ${outcome[$target]}
done < build-fuzz/fuzzers.txt
exit $status
