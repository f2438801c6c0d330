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
start_bench_wine "$root/win64" 'C:\parlin-bench\none'

PARLIN_BIN="$root/win64/bin" python3 "$top/scripts/bench_setup.py" "$@"
