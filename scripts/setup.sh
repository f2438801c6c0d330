#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks to build and test the chat system,
# from Debian's packages only, and builds minizip for both Windows targets from
# Debian's minizip source package. Idempotent: quick when everything is present.
#
# The source-package entry apt needs for that is derived from the machine's own
# package sources (same mirror or proxy address, same keyring), never a fixed
# address. Every failure says which step failed.
set -Eeuo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

step="starting"
fail() { echo "setup: $*" >&2; exit 1; }
trap 'rc=$?; echo "setup: failed while $step (command \"$BASH_COMMAND\" ended with status $rc)" >&2; exit $rc' ERR

pkgs=(cmake ninja-build g++ clang libclang-rt-14-dev googletest libgtest-dev
      g++-mingw-w64-i686 g++-mingw-w64-x86-64 libz-mingw-w64-dev
      wine wine64 xvfb xauth imagemagick xdotool
      fonts-wine fonts-dejavu-core fonts-cantarell fonts-comic-neue
      pulseaudio pulseaudio-utils python3 dpkg-dev zlib1g-dev clang-format)

apt_dir=${PARLIN_APT_DIR:-/etc/apt}
own_sources=$apt_dir/sources.list.d/parlin-src.sources
own_list=$apt_dir/sources.list.d/parlin-src.list

sudo_() {
  if [ "$(id -u)" = 0 ]; then "$@"
  elif command -v sudo >/dev/null; then sudo "$@"
  else fail "$step needs root, and there is no sudo: run scripts/setup.sh as root"
  fi
}

# derive_src_entries CODENAME OUT_SOURCES OUT_LIST: reads the machine's apt
# sources (deb822 *.sources files and one-line sources.list / *.list files,
# not our own) and writes, for every enabled binary entry of the release
# CODENAME, the matching source entry: OUT_SOURCES gets deb822 stanzas, OUT_LIST
# one-line entries, each with the original address, components and options
# (Signed-By keyring included). Exit status 3 when a source entry for CODENAME
# already exists (nothing to add), 4 when no entry for CODENAME was found.
derive_src_entries() {
  local codename=$1 out_sources=$2 out_list=$3 files=() f rc=0
  : >"$out_sources"; : >"$out_list"
  for f in "$apt_dir"/sources.list.d/*.sources; do
    [ -f "$f" ] && [ "$f" != "$own_sources" ] && files+=("$f")
  done
  if [ ${#files[@]} -gt 0 ]; then
    awk -v codename="$codename" -v out="$out_sources" '
      function has(list, word,   n, i, w) {
        n = split(list, w, /[ \t]+/)
        for (i = 1; i <= n; i++) if (w[i] == word) return 1
        return 0
      }
      function flush(   i, key) {
        if (nf > 0 && tolower(val["enabled"]) != "no" && has(val["suites"], codename)) {
          if (has(val["types"], "deb-src")) found_src = 1
          if (has(val["types"], "deb")) {
            found_bin = 1
            printf "Types: deb-src\nSuites: %s\n", codename > out
            for (i = 1; i <= nf; i++) {
              key = tolower(name[i])
              if (key != "types" && key != "suites" && key != "enabled") printf "%s", raw[i] > out
            }
            printf "\n" > out
          }
        }
        nf = 0; delete val
      }
      FNR == 1 { flush() }
      /^#/ { next }
      /^[ \t]*$/ { flush(); next }
      /^[ \t]/ { if (nf > 0) { raw[nf] = raw[nf] $0 "\n"; val[tolower(name[nf])] = val[tolower(name[nf])] " " $0 } next }
      {
        nf++; name[nf] = $0; sub(/:.*/, "", name[nf]); raw[nf] = $0 "\n"
        v = $0; sub(/^[^:]*:[ \t]*/, "", v); val[tolower(name[nf])] = v
      }
      END { flush(); exit found_src ? 3 : found_bin ? 0 : 4 }
    ' "${files[@]}" || rc=$?
    [ $rc = 4 ] || return $rc
  fi
  files=()
  for f in "$apt_dir"/sources.list "$apt_dir"/sources.list.d/*.list; do
    [ -f "$f" ] && [ "$f" != "$own_list" ] && files+=("$f")
  done
  [ ${#files[@]} -gt 0 ] || return 4
  awk -v codename="$codename" -v out="$out_list" '
    {
      sub(/#.*/, ""); sub(/[ \t]+$/, ""); line = $0
      if (line !~ /^[ \t]*deb(-src)?[ \t]/) next
      type = $1; opts = ""
      rest = line; sub(/^[ \t]*deb(-src)?[ \t]+/, "", rest)
      if (rest ~ /^\[/) { opts = rest; sub(/\].*/, "]", opts); sub(/^\[[^]]*\][ \t]*/, "", rest) }
      n = split(rest, w, /[ \t]+/)
      if (n < 2 || w[2] != codename) next
      if (type == "deb-src") { found_src = 1; next }
      comps = ""
      for (i = 3; i <= n; i++) comps = comps " " w[i]
      printf "deb-src %s%s%s %s%s\n", opts, (opts == "" ? "" : " "), w[1], codename, comps > out
      found_bin = 1
    }
    END { exit found_src ? 3 : found_bin ? 0 : 4 }
  ' "${files[@]}"
}

# ensure_src_entry: makes sure apt knows a source entry for this release; sets
# sources_changed=1 when it wrote or rewrote our entry (apt-get update must run).
sources_changed=0
ensure_src_entry() {
  local codename tmp rc=0
  codename=$( . /etc/os-release 2>/dev/null && echo "${VERSION_CODENAME:-}")
  [ -n "$codename" ] || fail "cannot tell the Debian release: /etc/os-release has no VERSION_CODENAME"
  tmp=$(mktemp -d)
  derive_src_entries "$codename" "$tmp/src.sources" "$tmp/src.list" || rc=$?
  case $rc in
    0) ;;
    3) rm -rf "$tmp"; return 0 ;;  # the machine has one already
    4) rm -rf "$tmp"
       fail "no package source for Debian '$codename' found in $apt_dir/sources.list or $apt_dir/sources.list.d/;" \
            "add the machine's Debian mirror there first" ;;
    *) rm -rf "$tmp"; fail "could not read the apt sources in $apt_dir (awk status $rc)" ;;
  esac
  local kind own
  for kind in sources list; do
    own=$own_sources; [ $kind = list ] && own=$own_list
    if [ -s "$tmp/src.$kind" ]; then
      if ! cmp -s "$tmp/src.$kind" "$own"; then
        sudo_ install -m 644 "$tmp/src.$kind" "$own"
        echo "setup: source packages from the machine's own Debian sources, written to $own" >&2
        sources_changed=1
      fi
    elif [ -e "$own" ]; then
      sudo_ rm -f "$own"; sources_changed=1
    fi
  done
  rm -rf "$tmp"
}

# With PARLIN_SETUP_DERIVE_ONLY=1 only the source entry is derived (the set-up
# tests run it against a scratch PARLIN_APT_DIR).
if [ "${PARLIN_SETUP_DERIVE_ONLY:-}" = 1 ]; then
  step="deriving the source-package entry"
  ensure_src_entry
  exit 0
fi

step="checking the installed packages"
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

need_src=0
for arch in i686 x86_64; do
  [ -f "$top/third_party-build/minizip-$arch/libminizip.a" ] || need_src=1
done

if [ $need_src = 1 ]; then
  step="deriving the source-package entry from the apt sources"
  ensure_src_entry
fi
if [ ${#missing[@]} -gt 0 ] || [ $sources_changed = 1 ]; then
  step="updating the package lists (apt-get update)"
  sudo_ apt-get update -qq
fi
if [ ${#missing[@]} -gt 0 ]; then
  step="installing ${missing[*]}"
  echo "setup: installing ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive sudo_ apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# minizip (unzip side) for the Windows builds, from Debian's source package.
if [ $need_src = 1 ]; then
  src="$top/third_party-build/src"
  rm -rf "$src"; mkdir -p "$src"
  step="fetching the minizip source package (apt-get source minizip)"
  if ! (cd "$src" && apt-get source -qq minizip >"$src/../apt-source.log" 2>&1); then
    cat "$src/../apt-source.log" >&2
    fail "$step failed; is a deb-src entry for Debian's main component reachable?"
  fi
  rm -f "$src/../apt-source.log"
  mzdir=$(dirname "$(find "$src" -maxdepth 3 -name unzip.c -not -path '*/.pc/*' | head -n1)")
  [ -n "$mzdir" ] && [ "$mzdir" != . ] || fail "minizip sources not found in the source package"
  for arch in i686 x86_64; do
    step="building minizip for $arch"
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
