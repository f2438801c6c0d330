#!/usr/bin/env bash
# Sets up the machine, builds the x86_64 programs and starts the chat under
# Wine: the server, and a client (in its own working folder) ready to connect
# to it. Uses the real display when DISPLAY is set, else a private Xvfb (then
# take a look with: import -display $DISPLAY -window root shot.png).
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
cleanup() { stop_wine "$PARLIN_WINEPREFIX"; stop_xvfb; }
trap cleanup EXIT INT TERM

# Prepare the prefix (fonts and all) once, before two programs start side by side.
"$run" "$bin/windriver.exe" list - </dev/null >/dev/null 2>&1 || true
"$run" "$bin/parlin2_server.exe" &
server=$!
if [ -f "$bin/parlin2_client.exe" ]; then
  # The client keeps its chat histories in History below its working folder,
  # and never makes that folder itself.
  mkdir -p "$root/win64/chat-client/History"
  (cd "$root/win64/chat-client" && "$run" "$bin/parlin2_client.exe") &
  echo "run-chat: server and client started; the client's files are in $root/win64/chat-client"
else
  echo "run-chat: server started"
fi
wait "$server"
