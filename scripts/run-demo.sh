#!/usr/bin/env bash
# Builds ZRB_Demo and starts it together with the simulated demo device on 127.0.0.1.
# Usage: bash scripts/run-demo.sh
#   ZRB_DEMO_PORT   TCP port of the simulated device (default 9090)
#   ZRB_DEMO_BUILD  build directory (default: build)
#   ZRB_DEMO_PROFILE another device profile: a JSON file, or a name in tests/sim/profiles/ (e.g. zod41m)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
port=${ZRB_DEMO_PORT:-9090}
build=${ZRB_DEMO_BUILD:-"$root/build"}

# A window needs a graphical session; say so before spending minutes on a build.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run-demo: no graphical display here (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
  echo "run-demo: ZRB_Demo is a desktop window; start this command from a desktop session" >&2
  echo "run-demo: (or over ssh -X). To run the tests without a display: bash scripts/test.sh" >&2
  exit 2
fi

bash "$root/scripts/setup.sh"
# Only what this command runs: the window, the simulated device, the flasher stand-in that
# "Прошить" starts and the calculator the sensor tab starts. The tests are built by scripts/test.sh.
targets=(ZRB_Demo zrb_sim_device Ostrevin Pemrix)
echo "=== building ${targets[*]} in $build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZRB_TESTS=ON >/dev/null
cmake --build "$build" --parallel "$(nproc 2>/dev/null || echo 2)" --target "${targets[@]}"

sim="$build/tests/sim/zrb_sim_device"
app="$build/app/ZRB_Demo"
for f in "$sim" "$app" "$(dirname "$app")/Ostrevin" "$(dirname "$app")/Pemrix"; do
  if [ ! -x "$f" ]; then
    echo "run-demo: $f was not built" >&2
    exit 1
  fi
done

sim_log=$(mktemp)
sim_pid=""
stop_sim() {
  if [ -n "$sim_pid" ] && kill -0 "$sim_pid" 2>/dev/null; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  rm -f "$sim_log"
}
trap stop_sim EXIT
trap 'exit 130' INT TERM

profile_args=()
if [ -n "${ZRB_DEMO_PROFILE:-}" ]; then
  profile=$ZRB_DEMO_PROFILE
  # A bare name is one of the shipped profiles.
  if [ ! -e "$profile" ] && [ -e "$root/tests/sim/profiles/$profile.json" ]; then
    profile="$root/tests/sim/profiles/$profile.json"
  fi
  if [ ! -e "$profile" ]; then
    echo "run-demo: no profile $ZRB_DEMO_PROFILE (neither a file nor tests/sim/profiles/$ZRB_DEMO_PROFILE.json)" >&2
    exit 1
  fi
  profile_args=(--profile "$(cd "$(dirname "$profile")" && pwd)/$(basename "$profile")")
fi
"$sim" --tcp "$port" --protocol 0 "${profile_args[@]}" >"$sim_log" 2>&1 &
sim_pid=$!

# Wait for the device to report where it listens.
for _ in $(seq 1 50); do
  if grep -q "listening on" "$sim_log"; then break; fi
  if ! kill -0 "$sim_pid" 2>/dev/null; then break; fi
  sleep 0.1
done
if ! grep -q "listening on" "$sim_log"; then
  echo "run-demo: the simulated device did not start on 127.0.0.1:$port:" >&2
  cat "$sim_log" >&2
  echo "run-demo: if the port is taken, pick another: ZRB_DEMO_PORT=9191 bash scripts/run-demo.sh" >&2
  exit 1
fi

cat <<TEXT

Simulated demo device: $(grep "listening on" "$sim_log")

To connect in the ZRB Demo window:
  1. pick "ethernet" under "Настройки соединения:";
  2. type the IP address 127.0.0.1 into the four fields ("IP адрес:" 127 0 0 1);
  3. set "Порт:" to $port, leave "Модбас адрес:" at 247 and "Протокол:" at RTU;
  4. press "Подключить".
The device's modules appear as tabs; closing the window stops the simulated device.

TEXT

# The window icon (icon.png) is looked up in the working directory.
cd "$(dirname "$app")"
status=0
"$app" || status=$?
exit $status
