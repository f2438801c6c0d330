#!/usr/bin/env bash
# Benchmark of the installer and the uninstaller (prints figures; not a test).
# Builds the x86_64 tree, then, under Wine on a private Xvfb display in a Wine
# prefix of its own (build/win64/benchprefix), builds setup packages (2,003
# small files, 23 large files, a nearly empty one; "bare" is the nearly empty
# one without links) and times the quiet install against the smallest
# extractor of the same setup.zip and the uninstaller's normal removal
# against the smallest recursive delete, in interleaved rounds; prints the
# medians and the best times and their ratios. Usage:
#   scripts/bench-setup.sh [--rounds N] [small] [large] [empty] [bare]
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
# The prefix ready and its wineserver kept running, so that programs start
# in a fraction of a second (see scripts/test.sh).
"$top/tests/wine/wine-run.sh" "$root/win64/bin/bench_delete.exe" 'C:\parlin-bench\none' </dev/null >/dev/null 2>&1 || true
stop_wine "$PARLIN_WINEPREFIX"
WINEPREFIX="$PARLIN_WINEPREFIX" /usr/lib/wine/wineserver -p </dev/null >/dev/null 2>&1

PARLIN_BIN="$root/win64/bin" python3 "$top/scripts/bench_setup.py" "$@"
