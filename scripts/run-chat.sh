#!/usr/bin/env bash
# Sets up the machine, builds the x86_64 programs, installs the chat (client
# and server) from its setup program (quietly, /Q) into the chat's Wine prefix
# and starts the chat: the installed server, and the installed client in its
# installation folder, ready to connect to it. Run again, it installs over the
# earlier install (the client's settings and history stay). Uses the real
# display when DISPLAY is set, else a private Xvfb (then take a look with:
# import -display $DISPLAY -window root shot.png). The client's event sounds
# go to the desktop's sound server when there is one, else to a private
# PulseAudio daemon with a null sink (the client cannot start its sound
# without a device). Ends when the server window is closed or on Ctrl+C.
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

# Sound: the desktop session's own sound server when this is a real desktop
# whose server answers; otherwise a private daemon with a null sink for this
# prefix's programs, as the tests start one.
sound_pid=
sound_dir=
if [ "${PARLIN_USE_DISPLAY:-}" = 1 ] && pactl info >/dev/null 2>&1; then
  echo "run-chat: sound goes to the desktop's sound server"
else
  sound_dir=$(mktemp -d "${TMPDIR:-/tmp}/run-chat-sound.XXXXXX")
  export XDG_RUNTIME_DIR=$sound_dir PULSE_RUNTIME_PATH=$sound_dir/pulse
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disable-shm=yes \
    -L module-native-protocol-unix -L "module-null-sink sink_name=nullsink" -L module-always-sink \
    >/dev/null 2>&1 &
  sound_pid=$!
  for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
  if ! pactl info >/dev/null 2>&1; then
    echo "run-chat: the private sound daemon did not start; the client will say so" >&2
  fi
fi
cleanup() {
  stop_wine "$PARLIN_WINEPREFIX"
  if [ -n "$sound_pid" ]; then kill "$sound_pid" 2>/dev/null; wait "$sound_pid" 2>/dev/null; fi
  [ -n "$sound_dir" ] && rm -rf "$sound_dir"
  stop_xvfb
}
trap cleanup EXIT INT TERM

# Prepare the prefix (fonts and all) once, before programs start side by side.
"$run" "$bin/windriver.exe" list - </dev/null >/dev/null 2>&1 || true
# The folder that setup.ini's DefaultDir (%AppData%Korvane Parlin\) names in
# this prefix: the Wine user's application data folder. The package brings
# the History folder in which the client keeps its chat histories.
user=$(cd "$PARLIN_WINEPREFIX/drive_c/users" && ls -d -- * | grep -vx Public | head -n 1)
installed="$PARLIN_WINEPREFIX/drive_c/users/$user/AppData/Roaming/Korvane Parlin"
echo "run-chat: installing the chat quietly from $bin/parlin2_client_setup.exe"
"$run" "$bin/parlin2_client_setup.exe" /Q
for f in parlin2_client.exe parlin2_server.exe; do
  if [ ! -f "$installed/$f" ]; then
    echo "run-chat: the setup program did not install $f into $installed" >&2
    exit 1
  fi
done

(cd "$installed" && exec "$run" "$installed/parlin2_server.exe") &
server=$!
(cd "$installed" && exec "$run" "$installed/parlin2_client.exe") &
echo "run-chat: server and client started from $installed"
printf 'run-chat: to chat, open "Verbindungen" in the client, enter the IP number 127.0.0.1 and press "\303\204ndern"\n'
wait "$server"
