#!/usr/bin/env bash
# Runs one program of a Windows build under Wine, in the prefix of the build
# tree (build/<tree>/wineprefix) or $PARLIN_WINEPREFIX, with a scratch HOME
# (build/<tree>/winehome, or $PARLIN_WINEHOME for programs that lie outside
# the build tree) so that Wine writes nothing into the real home folder.
# wine64 runs x86_64 programs itself and hands i686 ones to the 32-bit Wine
# (scripts/setup.sh installs it; the i686 tree's prefix is made after that).
# Used as CTest's emulator and by the scripts. Exit status: the program's exit code.
#
# Now and then the Wine loader fails to start a program at all: wine64 ends
# with status 1 after printing its own error ("wine: ..." or "wine client
# error: ...") on stderr, and the program never ran. Only that failure is
# retried, at most $PARLIN_WINE_START_ATTEMPTS times in all (default 3), and
# each retry is logged on stderr. Any other ending, also status 1 from the
# program itself, is passed on as it is.
set -u
exe=$1; shift
build=$(cd "$(dirname "$exe")/.." && pwd)
export WINEPREFIX=${PARLIN_WINEPREFIX:-$build/wineprefix}
export WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-winemenubuilder.exe=d;mscoree=d;mshtml=d}
export HOME=${PARLIN_WINEHOME:-$build/winehome}
wine64=${PARLIN_WINE64:-/usr/lib/wine/wine64}
attempts=${PARLIN_WINE_START_ATTEMPTS:-3}
mkdir -p "$HOME"
if [ -z "${DISPLAY:-}" ]; then
  echo "wine-run.sh: DISPLAY is not set; run the tests through scripts/test.sh (it starts Xvfb)" >&2
  exit 125
fi

# The fonts the client asks for are not free; each is replaced by the free
# font of Debian's packages (scripts/setup.sh installs them) closest to it in
# the width of the client's texts, so that captions fit their buttons as
# designed. A prefix made before a change of this list is set up again.
fonts=("Trebuchet MS=Cantarell" "Verdana=DejaVu Sans" "Comic Sans MS=Comic Neue")
prefix_version="2 ${fonts[*]}"
if [ "$(cat "$WINEPREFIX/.parlin-ready" 2>/dev/null)" != "$prefix_version" ]; then
  [ -f "$WINEPREFIX/system.reg" ] || "$wine64" wineboot -i >/dev/null 2>&1
  # Test prefixes (PARLIN_WINE_UNMANAGED=1, set by scripts/test.sh): with no
  # window manager, Wine waits about 2 s whenever a managed window is hidden
  # or closed; unmanaged windows go at once.
  if [ "${PARLIN_WINE_UNMANAGED:-}" = 1 ]; then
    "$wine64" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
  fi
  for f in "${fonts[@]}"; do
    "$wine64" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "${f%%=*}" /d "${f#*=}" /f >/dev/null 2>&1
  done
  /usr/lib/wine/wineserver -w
  echo "$prefix_version" >"$WINEPREFIX/.parlin-ready"
fi

# The program runs as a child, so that its start can be retried; a TERM, INT
# or HUP for this script ends it (as TERM: a background child ignores INT).
errors=$(mktemp "${TMPDIR:-/tmp}/wine-run.XXXXXX")
child=
trap 'rm -f "$errors"' EXIT
trap '[ -n "$child" ] && kill -TERM "$child" 2>/dev/null' TERM INT HUP
exec 3<&0
# Some "wine: " lines are only notes of a program that ran: an unhandled
# exception, or a drive whose label could not be read (a file dialog or a
# link touching Z:). They do not make a failed start.
loader_failed() {
  grep -E '^wine( client error|: )' "$errors" | grep -qvE '^wine: (Unhandled|Read access denied for device)'
}
for ((try = 1; ; try++)); do
  "$wine64" "$exe" "$@" <&3 2>"$errors" &
  child=$!
  # wait returns early when a trapped signal arrives; wait again until the
  # program has really ended.
  while :; do
    wait "$child"; status=$?
    kill -0 "$child" 2>/dev/null || break
  done
  cat "$errors" >&2
  if [ "$status" = 1 ] && [ "$try" -lt "$attempts" ] && loader_failed; then
    echo "wine-run.sh: the Wine loader did not start $(basename "$exe") (attempt $try of $attempts:" \
         "$(grep -m1 -E '^wine' "$errors")); starting it again" >&2
    sleep 0.5
    continue
  fi
  exit "$status"
done
