#!/usr/bin/env bash
# Installs what is missing, builds everything twice (plain and with ASan+UBSan) and runs every test in both.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh
jobs=$(nproc 2>/dev/null || echo 2)
export QT_QPA_PLATFORM=offscreen

status=0
run_tree() {
  local dir=$1; shift
  echo "=== build $dir"
  bash scripts/build.sh "$dir" "$@"
  echo "=== test $dir"
  (cd "$dir" && ctest --output-on-failure --parallel "$jobs") || status=1
}

run_tree build -DCMAKE_BUILD_TYPE=RelWithDebInfo
run_tree build-asan -DCMAKE_BUILD_TYPE=Debug -DZRB_SANITIZE=ON
if [ -x scripts/fuzz.sh ]; then
  bash scripts/fuzz.sh || status=1
fi
exit $status
