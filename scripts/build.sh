#!/usr/bin/env bash
# Configures and builds the project. Usage: scripts/build.sh [native|asan|win64|win32|all]...
# Build trees: build/native, build/asan, build/win64 (x86_64, runs under Wine),
# build/win32 (i686, the shipped programs, warnings are errors).
# Every tree is an optimised build (-O2, NDEBUG) with debug information; the
# Windows programs are stripped after linking and their debug information
# kept beside them as <program>.exe.debug (cmake/parlin.cmake). After a
# Windows tree the sizes of the shipped files are printed.
# PARLIN_BUILD_ROOT moves all of them (default: build/ in the project).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
root=${PARLIN_BUILD_ROOT:-$top/build}
[ $# -gt 0 ] || set -- all
jobs=$(nproc)

conf() { # dir, cmake args...
  local dir=$1; shift
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  fi
  cmake --build "$dir" -j "$jobs"
}

shipped_sizes() { # build tree: the files a user gets, with their sizes in bytes
  local f
  for f in parlin2_client_setup.exe parlin2_client.exe parlin2_server.exe uninstall.exe setupstub.exe; do
    [ -f "$1/bin/$f" ] && printf 'build.sh: %-26s %9d bytes  (%s)\n' "$f" "$(stat -c %s "$1/bin/$f")" "$1/bin"
  done
  return 0
}

for what in "$@"; do
  case $what in
    native) conf "$root/native" ;;
    asan)   conf "$root/asan" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DPARLIN_SANITIZE=ON ;;
    win64)  conf "$root/win64" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-mingw-x86_64.cmake"
            shipped_sizes "$root/win64" ;;
    win32)  conf "$root/win32" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-mingw-i686.cmake" -DPARLIN_WERROR=ON
            shipped_sizes "$root/win32" ;;
    all)    "$0" native asan win64 win32 ;;
    *) echo "build.sh: unknown build '$what'" >&2; exit 2 ;;
  esac
done
