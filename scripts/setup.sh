#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build and test the chat system,
# from Debian's packages only, and builds minizip for both Windows targets from
# Debian's minizip source package. Idempotent: quick when everything is present.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

pkgs=(cmake ninja-build g++ clang libclang-rt-14-dev googletest libgtest-dev
      g++-mingw-w64-i686 g++-mingw-w64-x86-64 libz-mingw-w64-dev
      wine wine64 xvfb xauth imagemagick xdotool
      pulseaudio pulseaudio-utils python3 dpkg-dev zlib1g-dev)

missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

sudo_() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

need_src=0
for arch in i686 x86_64; do
  [ -f "$top/third_party-build/minizip-$arch/libminizip.a" ] || need_src=1
done

if [ ${#missing[@]} -gt 0 ] || [ $need_src = 1 ]; then
  # deb-src entry for the minizip source package
  if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src' /etc/apt/sources.list 2>/dev/null; then
    sudo_ tee /etc/apt/sources.list.d/parlin-src.sources >/dev/null <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  fi
  sudo_ apt-get update -qq
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive sudo_ apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# minizip (unzip side) for the Windows builds, from Debian's source package.
if [ $need_src = 1 ]; then
  src="$top/third_party-build/src"
  rm -rf "$src"; mkdir -p "$src"
  (cd "$src" && apt-get source -qq minizip >/dev/null 2>&1)
  mzdir=$(dirname "$(find "$src" -maxdepth 3 -name unzip.c -not -path '*/.pc/*' | head -n1)")
  [ -n "$mzdir" ] || { echo "setup: minizip sources not found" >&2; exit 1; }
  for arch in i686 x86_64; do
    out="$top/third_party-build/minizip-$arch"
    rm -rf "$out"; mkdir -p "$out/include/minizip"
    for f in ioapi unzip iowin32; do
      $arch-w64-mingw32-gcc -O2 -c -w -DNOCRYPT -DNOUNCRYPT "$mzdir/$f.c" -o "$out/$f.o" -I/usr/$arch-w64-mingw32/include
    done
    $arch-w64-mingw32-ar rcs "$out/libminizip.a" "$out"/*.o
    cp "$mzdir"/ioapi.h "$mzdir"/unzip.h "$mzdir"/iowin32.h "$out/include/minizip/"
  done
  rm -rf "$src"
fi
echo "setup: ready"
