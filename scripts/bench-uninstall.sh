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
start_bench_wine "$root/win64" 'C:\parlin-bench-uninst\none'

PARLIN_BIN="$root/win64/bin" python3 "$top/scripts/bench_uninstall.py" "$@"
