#!/usr/bin/env bash
# Benchmark of the uninstaller with large records (prints figures; not a
# test). Builds the x86_64 tree, then, under Wine on a private Xvfb display in
# a Wine prefix of its own (build/win64/benchprefix), times the normal
# removal of records whose [Files] and [Dirs] lists hold thousands of
# entries, and the longest wait for the window's answer during the run
# (scripts/bench_uninstall.py). Usage:
#   scripts/bench-uninstall.sh [--rounds N] [--entries N...] [--uninstaller EXE] [missing] [files] [dirs] [real]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
root=${PARLIN_BUILD_ROOT:-$top/build}

"$top/scripts/build.sh" win64 >/dev/null

source "$top/scripts/xvfb.sh"
start_xvfb
export PARLIN_WINEPREFIX="$root/win64/benchprefix"
export PARLIN_WINEHOME="$root/win64/benchhome"
# With no window manager, hiding or closing a managed window waits about 2 s.
export PARLIN_WINE_UNMANAGED=1
trap 'stop_wine "$PARLIN_WINEPREFIX"; stop_xvfb' EXIT
# The prefix ready and its wineserver kept running (see scripts/bench-setup.sh).
"$top/tests/wine/wine-run.sh" "$root/win64/bin/bench_delete.exe" 'C:\parlin-bench-uninst\none' </dev/null >/dev/null 2>&1 || true
stop_wine "$PARLIN_WINEPREFIX"
WINEPREFIX="$PARLIN_WINEPREFIX" /usr/lib/wine/wineserver -p </dev/null >/dev/null 2>&1

PARLIN_BIN="$root/win64/bin" python3 "$top/scripts/bench_uninstall.py" "$@"
