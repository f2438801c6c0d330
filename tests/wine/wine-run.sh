#!/usr/bin/env bash
# Runs one program of the x86_64 build under Wine, in the prefix of the build
# tree (build/<tree>/wineprefix) or $PARLIN_WINEPREFIX, with a scratch HOME
# (build/<tree>/winehome, or $PARLIN_WINEHOME for programs that lie outside
# the build tree) so that Wine writes nothing into the real home folder. Used
# as CTest's emulator and by the scripts. Exit status: the program's exit code.
set -u
exe=$1; shift
build=$(cd "$(dirname "$exe")/.." && pwd)
export WINEPREFIX=${PARLIN_WINEPREFIX:-$build/wineprefix}
export WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-winemenubuilder.exe=d;mscoree=d;mshtml=d}
export HOME=${PARLIN_WINEHOME:-$build/winehome}
mkdir -p "$HOME"
if [ -z "${DISPLAY:-}" ]; then
  echo "wine-run.sh: DISPLAY is not set; run the tests through scripts/test.sh (it starts Xvfb)" >&2
  exit 125
fi
if [ ! -f "$WINEPREFIX/.parlin-ready" ]; then
  [ -f "$WINEPREFIX/system.reg" ] || /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1
  # Test prefixes (PARLIN_WINE_UNMANAGED=1, set by scripts/test.sh): with no
  # window manager, Wine waits about 2 s whenever a managed window is hidden
  # or closed; unmanaged windows go at once.
  if [ "${PARLIN_WINE_UNMANAGED:-}" = 1 ]; then
    /usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
  fi
  /usr/lib/wine/wineserver -w
  touch "$WINEPREFIX/.parlin-ready"
fi
exec /usr/lib/wine/wine64 "$exe" "$@"
