#!/usr/bin/env bash
# Sets up the machine, builds the x86_64 programs, installs the chat client
# from its setup program (quietly, /Q) into the chat's Wine prefix and starts
# the chat: the server, and the installed client in its installation folder,
# ready to connect to it. Run again, it installs over the earlier install
# (the client's settings and history stay). Uses the real display when
# DISPLAY is set, else a private Xvfb (then take a look with:
# import -display $DISPLAY -window root shot.png).
# Ends when the server window is closed or on Ctrl+C.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
root=${PARLIN_BUILD_ROOT:-$top/build}
"$top/scripts/setup.sh"
"$top/scripts/build.sh" win64

source "$top/scripts/xvfb.sh"
if [ -n "${DISPLAY:-}" ]; then PARLIN_USE_DISPLAY=1; fi
start_xvfb
echo "run-chat: display $DISPLAY"
bin="$root/win64/bin"
run="$top/tests/wine/wine-run.sh"
# A prefix of its own: the tests' prefix has windows without window-manager frames.
export PARLIN_WINEPREFIX="$root/win64/chatprefix"
# The installed client lies inside the prefix, not in the build tree: Wine's
# home folder stays the build tree's for every program.
export PARLIN_WINEHOME="$root/win64/winehome"
cleanup() { stop_wine "$PARLIN_WINEPREFIX"; stop_xvfb; }
trap cleanup EXIT INT TERM

# Prepare the prefix (fonts and all) once, before programs start side by side.
"$run" "$bin/windriver.exe" list - </dev/null >/dev/null 2>&1 || true
# The folder that setup.ini's DefaultDir names in this prefix; the package
# brings the History folder in which the client keeps its chat histories.
installed="$PARLIN_WINEPREFIX/drive_c/Program Files/Korvane Parlin"
echo "run-chat: installing the chat client quietly from $bin/parlin2_client_setup.exe"
"$run" "$bin/parlin2_client_setup.exe" /Q
if [ ! -f "$installed/parlin2_client.exe" ]; then
  echo "run-chat: the setup program did not install the client into $installed" >&2
  exit 1
fi

"$run" "$bin/parlin2_server.exe" &
server=$!
(cd "$installed" && "$run" "$installed/parlin2_client.exe") &
echo "run-chat: server and installed client started; the client's folder is $installed"
wait "$server"
