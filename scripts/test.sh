#!/usr/bin/env bash
# Sets up the machine, builds all four trees and runs every test:
#   native unit tests (plain and with sanitizers), the Windows tests of the
#   x86_64 build under Wine and those of the shipped i686 build under the
#   32-bit Wine, on a private Xvfb display, inside a private network
#   namespace (so the fixed chat port never collides with anything else).
# Extra arguments go to ctest (for example -R server). PARLIN_TREES names the
# trees to build and test (default: native asan win64 win32).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
root=${PARLIN_BUILD_ROOT:-$top/build}
trees=${PARLIN_TREES:-native asan win64 win32}
wanted() { [[ " $trees " == *" $1 "* ]]; }

if [ "${PARLIN_TEST_INSIDE:-}" != 1 ]; then
  "$top/scripts/setup.sh"
  # shellcheck disable=SC2086 # one word a tree
  "$top/scripts/build.sh" $trees
  # A network namespace of our own with only loopback, when the system allows it.
  if unshare -n true 2>/dev/null; then
    exec unshare -n env PARLIN_TEST_INSIDE=1 bash -c 'ip link set lo up && exec "$0" "$@"' "$0" "$@"
  fi
  export PARLIN_TEST_INSIDE=1
fi

export PARLIN_WINE_UNMANAGED=1
source "$top/scripts/xvfb.sh"
start_xvfb
trap 'stop_wine "$root/win64/wineprefix"; stop_wine "$root/win32/wineprefix"; stop_xvfb' EXIT

# One Wine prefix per Windows tree for the whole run, with its wineserver kept
# running: programs then start in a fraction of a second, and none starts
# while a wineserver whose last client ended is shutting down. The first
# program creates the prefix (and waits for that server to end); the second
# starts the prefix's background services detached from every test's output,
# or ctest would wait for them to close the output of the test that started
# them. The i686 tree's prefix runs its programs under the 32-bit Wine
# (scripts/setup.sh installs it); a prefix made before that Wine was there
# has no syswow64 folder and cannot start them, so it is made again.
wine_warm() { # tree
  PARLIN_WINEPREFIX="$root/$1/wineprefix" "$top/tests/wine/wine-run.sh" "$root/$1/bin/windriver.exe" list - \
    </dev/null >/dev/null 2>&1 || true
}
wine_prefix() { # tree
  local prefix="$root/$1/wineprefix"
  if [ "$1" = win32 ] && [ -d "$prefix" ] && [ ! -d "$prefix/drive_c/windows/syswow64" ]; then
    stop_wine "$prefix"
    rm -rf "$prefix"
  fi
  wine_warm "$1"
  stop_wine "$prefix"
  WINEPREFIX="$prefix" /usr/lib/wine/wineserver -p </dev/null >/dev/null 2>&1
  wine_warm "$1"
}
if wanted win64; then wine_prefix win64; fi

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
  wanted "$tree" || continue
  echo "== tests: $tree"
  log="$root/$tree/ctest-run.log"
  ctest --test-dir "$root/$tree" --output-on-failure -j "$(nproc)" "$@" 2>&1 | tee "$log" || status=1
  slowest "$root/$tree" "$log"
done

# The shipped i686 programs under the 32-bit Wine, in the tree's own prefix.
# Where 32-bit code runs only through qemu-user (scripts/setup.sh registers it),
# the tests labelled emulation-slow are named here and left to their x86_64
# twins above.
if wanted win32; then
  echo "== tests: win32"
  started=$SECONDS
  log="$root/win32/ctest-run.log"
  skip=()
  if [ -e /proc/sys/fs/binfmt_misc/qemu-i386 ]; then
    skip=(-LE emulation-slow)
    echo "-- 32-bit code runs under qemu-user emulation; too slow there, run only in the win64 tree:"
    ctest --test-dir "$root/win32" -N -L emulation-slow "$@" | sed -n 's/^ *Test *#[0-9]*: /   /p'
  fi
  wine_prefix win32
  ctest --test-dir "$root/win32" --output-on-failure -j "$(nproc)" "${skip[@]}" "$@" 2>&1 | tee "$log" || status=1
  slowest "$root/win32" "$log"
  echo "-- win32 section: $((SECONDS - started)) s"
fi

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
