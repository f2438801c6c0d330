# Sourced by the scripts: start_xvfb picks a free display and exports DISPLAY
# (unless PARLIN_USE_DISPLAY=1 keeps the one already set); stop_xvfb ends it.
start_xvfb() {
  if [ "${PARLIN_USE_DISPLAY:-}" = 1 ] && [ -n "${DISPLAY:-}" ]; then return; fi
  local n=90
  while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  XVFB_PID=$!
  export DISPLAY=":$n"
  for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$n" ] && return; sleep 0.05; done
  echo "xvfb: display :$n did not start" >&2; return 1
}
stop_xvfb() { [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null; wait "${XVFB_PID:-}" 2>/dev/null || true; }
# stop_wine PREFIX: ends the prefix's wineserver and programs, waiting at most
# 10 s for the server to be gone.
stop_wine() {
  WINEPREFIX=$1 /usr/lib/wine/wineserver -k 2>/dev/null || true
  timeout 10 env WINEPREFIX="$1" /usr/lib/wine/wineserver -w 2>/dev/null || true
}

# start_bench_wine TREE PATH: the benchmarks' private display and Wine prefix
# (TREE/benchprefix, home TREE/benchhome), made ready by a first program
# (TREE/bin/bench_delete.exe PATH, a folder that need not exist) and its
# wineserver kept running, so that timed programs start in a fraction of a
# second (see scripts/test.sh); both end when the script exits.
start_bench_wine() {
  start_xvfb
  export PARLIN_WINEPREFIX="$1/benchprefix"
  export PARLIN_WINEHOME="$1/benchhome"
  # With no window manager, hiding or closing a managed window waits about 2 s.
  export PARLIN_WINE_UNMANAGED=1
  trap 'stop_wine "$PARLIN_WINEPREFIX"; stop_xvfb' EXIT
  "$top/tests/wine/wine-run.sh" "$1/bin/bench_delete.exe" "$2" </dev/null >/dev/null 2>&1 || true
  stop_wine "$PARLIN_WINEPREFIX"
  WINEPREFIX="$PARLIN_WINEPREFIX" /usr/lib/wine/wineserver -p </dev/null >/dev/null 2>&1
}
