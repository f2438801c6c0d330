#!/usr/bin/env bash
# Benchmark of the chat server (prints figures; not a test). Builds the x86_64
# tree, then runs the server under Wine on a private Xvfb display inside a
# private network namespace, and measures with scripts/chat_load.py:
#   - CPU use of the server while idle with 50 registered clients
#   - relayed deliveries per second, send-to-receive latency (median, 99th
#     percentile) and lost messages with 10, 50 and 100 clients sending paced
#     chat messages.
# Extra arguments go to chat_load.py (see its --help), e.g. --rate 5.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
root=${PARLIN_BUILD_ROOT:-$top/build}

if [ "${PARLIN_TEST_INSIDE:-}" != 1 ]; then
  "$top/scripts/build.sh" win64 >/dev/null
  if unshare -n true 2>/dev/null; then
    exec unshare -n env PARLIN_TEST_INSIDE=1 bash -c 'ip link set lo up && exec "$0" "$@"' "$0" "$@"
  fi
  echo "bench-server: no private network namespace; port 6571 must be free" >&2
  export PARLIN_TEST_INSIDE=1
fi

source "$top/scripts/xvfb.sh"
start_xvfb
export PARLIN_WINEPREFIX="$root/win64/wineprefix"
trap 'stop_wine "$PARLIN_WINEPREFIX"; stop_xvfb' EXIT
# Many clients: allow enough open files for the load processes.
ulimit -n 4096 2>/dev/null || true

PARLIN_BIN="$root/win64/bin" PARLIN_BUILD="$root/win64" PYTHONPATH="$top/tests/wine" \
  python3 "$top/scripts/chat_load.py" "$@"
