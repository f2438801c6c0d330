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
      pulseaudio pulseaudio-utils python3 dpkg-dev zlib1g-dev clang-format
      openssl osslsigncode zip)

apt_dir=${PARLIN_APT_DIR:-/etc/apt}

sudo_() {
  if [ "$(id -u)" = 0 ]; then "$@"
  elif command -v sudo >/dev/null; then sudo "$@"
  else fail "$step needs root, and there is no sudo: run scripts/setup.sh as root"
  fi
}

# derive_entries CODENAME TYPE SUITE OWN_SOURCES OWN_LIST OUT_SOURCES OUT_LIST:
# reads the machine's apt sources (deb822 *.sources files and one-line
# sources.list / *.list files, not our own OWN_*) and writes, for every enabled
# binary entry of the release CODENAME, an entry of TYPE (deb or deb-src) for
# SUITE: OUT_SOURCES gets deb822 stanzas, OUT_LIST one-line entries, each with
# the original address, components and options (Signed-By keyring included).
# Exit status 3 when an entry of TYPE for SUITE already exists (nothing to
# add), 4 when no entry for CODENAME was found.
derive_entries() {
  local codename=$1 type=$2 suite=$3 own_s=$4 own_l=$5 out_sources=$6 out_list=$7 files=() f rc=0
  : >"$out_sources"; : >"$out_list"
  for f in "$apt_dir"/sources.list.d/*.sources; do
    [ -f "$f" ] && [ "$f" != "$own_s" ] && files+=("$f")
  done
  if [ ${#files[@]} -gt 0 ]; then
    awk -v codename="$codename" -v type="$type" -v suite="$suite" -v out="$out_sources" '
      function has(list, word,   n, i, w) {
        n = split(list, w, /[ \t]+/)
        for (i = 1; i <= n; i++) if (w[i] == word) return 1
        return 0
      }
      function flush(   i, key) {
        if (nf > 0 && tolower(val["enabled"]) != "no") {
          if (has(val["types"], type) && has(val["suites"], suite)) found_own = 1
          if (has(val["types"], "deb") && has(val["suites"], codename)) {
            found_bin = 1
            printf "Types: %s\nSuites: %s\n", type, suite > out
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
      END { flush(); exit found_own ? 3 : found_bin ? 0 : 4 }
    ' "${files[@]}" || rc=$?
    [ $rc = 4 ] || return $rc
  fi
  files=()
  for f in "$apt_dir"/sources.list "$apt_dir"/sources.list.d/*.list; do
    [ -f "$f" ] && [ "$f" != "$own_l" ] && files+=("$f")
  done
  [ ${#files[@]} -gt 0 ] || return 4
  awk -v codename="$codename" -v type="$type" -v suite="$suite" -v out="$out_list" '
    {
      sub(/#.*/, ""); sub(/[ \t]+$/, ""); line = $0
      if (line !~ /^[ \t]*deb(-src)?[ \t]/) next
      kind = $1; opts = ""
      rest = line; sub(/^[ \t]*deb(-src)?[ \t]+/, "", rest)
      if (rest ~ /^\[/) { opts = rest; sub(/\].*/, "]", opts); sub(/^\[[^]]*\][ \t]*/, "", rest) }
      n = split(rest, w, /[ \t]+/)
      if (n < 2) next
      if (kind == type && w[2] == suite) found_own = 1
      if (kind != "deb" || w[2] != codename) next
      comps = ""
      for (i = 3; i <= n; i++) comps = comps " " w[i]
      printf "%s %s%s%s %s%s\n", type, opts, (opts == "" ? "" : " "), w[1], suite, comps > out
      found_bin = 1
    }
    END { exit found_own ? 3 : found_bin ? 0 : 4 }
  ' "${files[@]}"
}

# ensure_entry TYPE SUITE_SUFFIX OWN_NAME WHAT: makes sure apt knows an entry of
# TYPE for this release's suite plus SUITE_SUFFIX, written (when missing) to
# sources.list.d/OWN_NAME.sources or .list; sets sources_changed=1 when it
# wrote or rewrote our entry (apt-get update must run).
sources_changed=0
ensure_entry() {
  local type=$1 suffix=$2 own_s=$apt_dir/sources.list.d/$3.sources own_l=$apt_dir/sources.list.d/$3.list what=$4
  local codename tmp rc=0
  codename=$( . /etc/os-release 2>/dev/null && echo "${VERSION_CODENAME:-}")
  [ -n "$codename" ] || fail "cannot tell the Debian release: /etc/os-release has no VERSION_CODENAME"
  tmp=$(mktemp -d)
  derive_entries "$codename" "$type" "$codename$suffix" "$own_s" "$own_l" "$tmp/src.sources" "$tmp/src.list" || rc=$?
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
    own=$own_s; [ $kind = list ] && own=$own_l
    if [ -s "$tmp/src.$kind" ]; then
      if ! cmp -s "$tmp/src.$kind" "$own"; then
        sudo_ install -m 644 "$tmp/src.$kind" "$own"
        echo "setup: $what from the machine's own Debian sources, written to $own" >&2
        sources_changed=1
      fi
    elif [ -e "$own" ]; then
      sudo_ rm -f "$own"; sources_changed=1
    fi
  done
  rm -rf "$tmp"
}
ensure_src_entry() { ensure_entry deb-src "" parlin-src "source packages"; }
ensure_backports_entry() { ensure_entry deb -backports parlin-backports "the backports suite"; }

# With PARLIN_SETUP_DERIVE_ONLY=1 only the source entry is derived, with
# PARLIN_SETUP_DERIVE_ONLY=backports only the backports entry (the set-up
# tests run it against a scratch PARLIN_APT_DIR).
case ${PARLIN_SETUP_DERIVE_ONLY:-} in
  1) step="deriving the source-package entry"; ensure_src_entry; exit 0 ;;
  backports) step="deriving the backports entry"; ensure_backports_entry; exit 0 ;;
esac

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

# The 32-bit road: the shipped programs are i686 builds and run under Debian's
# 32-bit Wine (wine32:i386, at the version of wine64, beside it). Where the
# kernel runs no 32-bit code, that Wine's Linux side runs under qemu-user
# through binfmt_misc; Debian's own qemu-user of this release starts each
# process far too slowly under Wine, the backports suite's is the one to use.
# A tiny i386 program (exit status 42) tells whether 32-bit code runs.
runs_i386() {
  local probe rc=0
  probe=$(mktemp "${TMPDIR:-/tmp}/i386-probe.XXXXXX")
  # ELF header, one loadable segment, then: mov eax,1; mov ebx,42; int 0x80
  printf '\177ELF\1\1\1\0\0\0\0\0\0\0\0\0\2\0\3\0\1\0\0\0\124\200\4\010\064\0\0\0\0\0\0\0\0\0\0\0\064\0\040\0\1\0\0\0\0\0\0\0'\
'\1\0\0\0\0\0\0\0\0\200\4\010\0\200\4\010\140\0\0\0\140\0\0\0\5\0\0\0\0\020\0\0'\
'\270\1\0\0\0\273\052\0\0\0\315\200' >"$probe"
  chmod 755 "$probe"
  "$probe" 2>/dev/null || rc=$?
  rm -f "$probe"
  [ $rc = 42 ]
}

step="checking the 32-bit Wine (wine32:i386)"
wine_version=$(dpkg-query -W -f='${Version}' wine64)
if [ "$(dpkg-query -W -f='${Status} ${Version}' wine32:i386 2>/dev/null)" != "install ok installed $wine_version" ]; then
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    step="adding the i386 architecture (dpkg --add-architecture i386)"
    sudo_ dpkg --add-architecture i386
  fi
  step="updating the package lists for i386 (apt-get update)"
  sudo_ apt-get update -qq
  step="installing wine32:i386=$wine_version (the version of wine64)"
  echo "setup: installing wine32:i386=$wine_version"
  DEBIAN_FRONTEND=noninteractive sudo_ apt-get install -y -qq --no-install-recommends \
    "wine32:i386=$wine_version" >/dev/null
fi

step="checking whether this machine runs 32-bit code (a tiny i386 program)"
if ! runs_i386; then
  step="checking qemu-user from the backports suite"
  qemu_version=$(dpkg-query -W -f='${Status} ${Version}' qemu-user 2>/dev/null || true)
  if [ "${qemu_version% *}" != "install ok installed" ] ||
     dpkg --compare-versions "${qemu_version##* }" lt 1:8; then
    codename=$( . /etc/os-release 2>/dev/null && echo "${VERSION_CODENAME:-}")
    step="deriving the backports entry from the apt sources"
    ensure_backports_entry
    step="updating the package lists for the backports suite (apt-get update)"
    sudo_ apt-get update -qq
    step="installing qemu-user from $codename-backports"
    echo "setup: installing qemu-user from $codename-backports"
    DEBIAN_FRONTEND=noninteractive sudo_ apt-get install -y -qq --no-install-recommends \
      -t "$codename-backports" qemu-user >/dev/null
  fi
  binfmt=/proc/sys/fs/binfmt_misc
  if [ ! -e "$binfmt/register" ]; then
    step="mounting binfmt_misc on $binfmt"
    sudo_ mount -t binfmt_misc binfmt_misc "$binfmt"
  fi
  if [ ! -e "$binfmt/qemu-i386" ]; then
    step="registering i386 programs with qemu-i386 in binfmt_misc"
    [ -x /usr/bin/qemu-i386 ] || fail "$step: /usr/bin/qemu-i386 is missing"
    # i386 ELF executables and shared objects; F: the interpreter is opened now.
    printf '%s' ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386:F' |
      sudo_ tee "$binfmt/register" >/dev/null
  fi
  step="checking that 32-bit code runs through qemu-i386"
  runs_i386 || fail "$step: the i386 test program still does not run (binfmt_misc entry: $(head -n1 "$binfmt/qemu-i386" 2>/dev/null || echo none))"
fi
echo "setup: ready"
