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

# Every test has a time-out of its own (cmake/parlin.cmake); one that runs
# out fails. A failed test is not run again: the one failure retried, Wine's
# failure to start a program, is retried by tests/wine/wine-run.sh (when the
# loader says so) and, for the test driver, by winetest.driver (always).
# After each tree the slowest tests are listed, so that a stall shows.
slowest() { # build tree, ctest output: the five slowest tests with their time-outs
  ctest --test-dir "$1" --show-only=json-v1 >"$1/ctest-tests.json" 2>/dev/null || return 0
  python3 - "$2" "$1/ctest-tests.json" <<'PY' || echo "-- (no test timings)"
import json, re, sys
limits = {t["name"]: next((p["value"] for p in t.get("properties", []) if p["name"] == "TIMEOUT"), None)
          for t in json.load(open(sys.argv[2]))["tests"]}
# Result lines: "  3/12 Test  #5: name ......   Passed   12.34 sec" (or "***Timeout 60.01 sec")
runs = [(float(m.group(2)), m.group(1)) for m in
        (re.match(r"\s*\d+/\d+ Test +#\d+: (\S+) .* ([\d.]+) sec$", l) for l in open(sys.argv[1])) if m]
print("-- slowest tests: seconds / time-out")
for secs, name in sorted(runs, reverse=True)[:5]:
    print("   %8.2f / %-5s %s" % (secs, "%g" % limits[name] if limits.get(name) else "-", name))
PY
}

status=0
for tree in native asan win64; do
  echo "== tests: $tree"
  log="$root/$tree/ctest-run.log"
  ctest --test-dir "$root/$tree" --output-on-failure -j "$(nproc)" "$@" 2>&1 | tee "$log" || status=1
  slowest "$root/$tree" "$log"
done

# One code format for every C++ source.
if [ $# -eq 0 ]; then
  echo "== format"
  "$top/scripts/check-format.sh" || status=1
fi

# A short fuzzing smoke run of the readers that take outside bytes, with
# fixed seeds and run counts so that its result can be reproduced (the long
# runs: scripts/fuzz.sh [seconds]).
if [ $# -eq 0 ]; then
  echo "== fuzz smoke"
  "$top/scripts/fuzz.sh" --smoke || status=1
fi
exit $status
