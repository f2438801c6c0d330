#!/usr/bin/env bash
# Sets up the machine, builds all four trees and runs every test:
#   native unit tests (plain and with sanitizers) and the Windows tests of the
#   x86_64 build under Wine, on a private Xvfb display, inside a private network
#   namespace (so the fixed chat port never collides with anything else).
# Extra arguments go to ctest (for example -R server).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
root=${PARLIN_BUILD_ROOT:-$top/build}

if [ "${PARLIN_TEST_INSIDE:-}" != 1 ]; then
  "$top/scripts/setup.sh"
  "$top/scripts/build.sh" native asan win64 win32
  # A network namespace of our own with only loopback, when the system allows it.
  if unshare -n true 2>/dev/null; then
    exec unshare -n env PARLIN_TEST_INSIDE=1 bash -c 'ip link set lo up && exec "$0" "$@"' "$0" "$@"
  fi
  export PARLIN_TEST_INSIDE=1
fi

export PARLIN_WINE_UNMANAGED=1
source "$top/scripts/xvfb.sh"
start_xvfb
trap 'stop_wine "$root/win64/wineprefix"; stop_xvfb' EXIT

# One Wine prefix for the whole run, with its wineserver kept running:
# programs then start in a fraction of a second, and none starts while a
# wineserver whose last client ended is shutting down. The first program
# creates the prefix (and waits for that server to end); the second starts
# the prefix's background services detached from every test's output, or
# ctest would wait for them to close the output of the test that started them.
prefix="$root/win64/wineprefix"
wine_warm() {
  PARLIN_WINEPREFIX="$prefix" "$top/tests/wine/wine-run.sh" "$root/win64/bin/windriver.exe" list - \
    </dev/null >/dev/null 2>&1 || true
}
wine_warm
stop_wine "$prefix"
WINEPREFIX="$prefix" /usr/lib/wine/wineserver -p </dev/null >/dev/null 2>&1
wine_warm

status=0
for tree in native asan win64; do
  echo "== tests: $tree"
  # Under Wine a program now and then fails to start at all (exit code 1
  # from the loader); such a test gets one more run, and ctest's output
  # shows it.
  retry=()
  [ "$tree" = win64 ] && retry=(--repeat until-pass:2)
  ctest --test-dir "$root/$tree" --output-on-failure -j "$(nproc)" "${retry[@]}" "$@" || status=1
done

# A short fuzzing smoke run of the readers that take outside bytes (the long
# runs: scripts/fuzz.sh [seconds]).
if [ $# -eq 0 ]; then
  echo "== fuzz smoke"
  "$top/scripts/fuzz.sh" 5 || status=1
fi
exit $status
