#!/usr/bin/env bash
# Benchmark of the block compressor against zlib (deflate 6 and 9, inflate):
# builds bench/ natively against the system zlib, prepares the inputs and
# prints compressed sizes and speeds side by side. Usage:
#   scripts/bench-compress.sh [extra files...]
# Inputs: chat transcripts (about 3 MB, in the history file's text layout,
# sentences drawn from the text files on this machine), plain prose (the
# licence and read-me texts on this machine, which repeat each other often),
# a manual without such repeats (the editor's help files, when installed), a
# 32-bit Windows program file (mingw's libstdc++ DLL, stripped), a large 64-bit
# one (Wine's comctl32.dll, about 6 MB, when Wine is installed) and a mixed
# archive of text, program code, images and zeros.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
root=${PARLIN_BUILD_ROOT:-$top/build}
dir=$root/bench
data=$dir/data
mkdir -p "$data"

cmake -S "$top/bench" -B "$dir/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$dir/build" >/dev/null

program=$data/program.dll
if [ ! -f "$program" ]; then
  i686-w64-mingw32-strip -o "$program" "$(i686-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)"
fi

if [ ! -f "$data/chat.txt" ]; then
  python3 - "$data" "$program" <<'PY'
import glob, gzip, io, os, random, re, sys, tarfile
out, program = sys.argv[1], sys.argv[2]
random.seed(6571)

def read(path):
    try:
        raw = gzip.open(path).read() if path.endswith('.gz') else open(path, 'rb').read()
        return raw.decode('utf-8', 'replace')
    except OSError:
        return ''

paths = sorted(glob.glob('/usr/share/common-licenses/*') + glob.glob('/usr/share/doc/*/copyright') +
               glob.glob('/usr/share/doc/*/README*'))
prose = ''
for p in paths:
    if os.path.isfile(p):
        prose += read(p) + '\n'
    if len(prose) > 2_500_000:
        break
prose = prose.encode('cp1252', 'replace')
open(os.path.join(out, 'prose.txt'), 'wb').write(prose[:2_000_000])

sentences = [s.strip() for s in re.split(r'(?<=[.!?])\s+', prose.decode('cp1252')) if 10 < len(s.strip()) < 160]
sentences = [' '.join(s.split()) for s in sentences]
nicks = ['Anna', 'Bert', 'Chris M\xfcller', 'Dana', 'Erik', 'Fr\xe4nzi', 'Gerd', 'Hanna']
dash = '-' * 66
def tm(t): return '%02d:%02d:%02d' % (t // 3600 % 24, t // 60 % 60, t % 60)
chat = []
size = 0
while size < 3_000_000:
    t = random.randrange(0, 80000)
    d = '%02d.%02d.%02d' % (random.randint(1, 28), random.randint(1, 12), random.randint(5, 9))
    lines = [' ' * 20 + 'Korvane Parlin 2 - Verlauf', dash, '', 'Beitritt in den Chatroom: ' + d,
             'Von: ' + tm(t) + ' Uhr', 'Bis: ' + tm(t + 3600) + ' Uhr', '']
    users = random.sample(nicks, 4)
    for _ in range(random.randint(20, 200)):
        t += random.randint(1, 90)
        r = random.random()
        lines.append(dash)
        if r < 0.55:
            lines += ['"%s" schreibt um %s Uhr:' % (random.choice(users), tm(t)), '"%s"' % random.choice(sentences)]
        elif r < 0.9:
            lines += ['Sie schreiben um %s Uhr:' % tm(t), '"%s"' % random.choice(sentences)]
        elif r < 0.95:
            lines.append('Der Benutzer "%s" tritt um %s Uhr dem Chatroom bei.' % (random.choice(nicks), tm(t)))
        else:
            lines.append('Der Benutzer "%s" verl\xe4sst um %s Uhr den Chatroom.' % (random.choice(users), tm(t)))
    lines.append(dash)
    text = '\r\n'.join(lines) + '\r\n'
    chat.append(text)
    size += len(text)
open(os.path.join(out, 'chat.txt'), 'wb').write(''.join(chat).encode('cp1252', 'replace'))

# Mixed: an archive of text, part of the program, a few images and zeros.
buf = io.BytesIO()
with tarfile.open(fileobj=buf, mode='w', format=tarfile.USTAR_FORMAT) as tar:
    def add(name, payload):
        info = tarfile.TarInfo(name); info.size = len(payload); info.mtime = 0
        tar.addfile(info, io.BytesIO(payload))
    add('readme.txt', prose[:600_000])
    add('chat.his', ''.join(chat)[:400_000].encode('cp1252', 'replace'))
    add('program.dll', open(program, 'rb').read()[:700_000])
    for i, p in enumerate(sorted(glob.glob('/usr/share/icons/**/*.png', recursive=True))[:300]):
        add('icons/%d.png' % i, open(p, 'rb').read())
    add('blank.bmp', bytes(54) + bytes([255, 255, 255, 0]) * 40_000)
    add('zeros.bin', bytes(100_000))
open(os.path.join(out, 'mixed.tar'), 'wb').write(buf.getvalue())
PY
fi

if [ ! -f "$data/manual.txt" ] && ls /usr/share/vim/vim*/doc/*.txt >/dev/null 2>&1; then
  (cat /usr/share/vim/vim*/doc/*.txt | head -c 3000000 >"$data/manual.txt") || true
fi
inputs=("$data/chat.txt" "$data/prose.txt")
[ -f "$data/manual.txt" ] && inputs+=("$data/manual.txt")
inputs+=("$program")
large=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/comctl32.dll
[ -f "$large" ] && inputs+=("$large")
inputs+=("$data/mixed.tar")

echo "Block compressor against zlib $(sed -n 's/^#define ZLIB_VERSION "\(.*\)"/\1/p' /usr/include/zlib.h); $(nproc) cores, $(uname -m)"
echo
"$dir/build/compress_bench" "${inputs[@]}" "$@"
