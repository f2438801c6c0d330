#!/usr/bin/env python3
"""Writes the setup packages of the archive module's Wine tests
(archive_wintest.cpp) with the package builder.
Usage: archive_fixtures.py <output folder> <stub program>"""
import os
import shutil
import sys
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from make_package import DEFLATED, STORED, Entry, write_package, zip_bytes  # noqa: E402

# Entry names that must never be written with paths kept, in the order the
# test expects them (its table of results follows this list).
UNSAFE = [
    b"../escape1.txt", b"a/../../escape2.txt", b"/escape3.txt", b"\\escape4.txt",
    b"\\\\server\\share\\escape5.txt", b"C:escape6.txt", b"C:\\\\escape7.txt", b"..\\escape8.txt",
    b". ./escape9.txt", b"sub/... /escape10.txt", b"CON", b"nul.txt", b"sub/Com1.txt", b"LPT9 .log",
    b"aux./x.txt", b"a\x01b.txt", b"a\x1fb.txt", b"a<b.txt", b"a>b.txt", b'a"b.txt', b"a|b.txt",
    b"a?b.txt", b"a*b.txt", b"x.txt:stream", b"   ", b"C:\\",
]


def noise(n, seed):
    out = bytearray(n)
    for i in range(n):
        seed = (seed * 1664525 + 1013904223) & 0xFFFFFFFF
        out[i] = seed >> 24
    return bytes(out)


def main(out, stub):
    os.makedirs(out, exist_ok=True)
    big = noise(250000, 7) + b"end of big\r\n" * 1000  # several read chunks
    with open(os.path.join(out, "big.bin"), "wb") as f:
        f.write(big)

    write_package(os.path.join(out, "paths.exe"), [
        Entry("docs/", date=(2007, 1, 15, 9, 5, 30)),
        Entry("docs/readme.txt", b"readme\r\n", date=(2007, 4, 9, 14, 37, 58)),
        Entry("docs/sub/big.bin", big, date=(2007, 1, 15, 9, 5, 31), method=DEFLATED),
        Entry(" a.txt ", b"blanks"),
        Entry("C:\\data\\x.txt", b"drive"),
        Entry("empty.txt", b"", method=DEFLATED),
        Entry("L" * 150, b"long name"),
        Entry("baddate.txt", b"no date", date=(2007, 2, 30, 12, 0, 0)),
    ], stub=stub)

    write_package(os.path.join(out, "unsafe.exe"),
                  [Entry(n, b"entry %d" % i) for i, n in enumerate(UNSAFE)] + [Entry("ok.txt", b"ok")],
                  stub=stub)

    write_package(os.path.join(out, "badcrc.zip"), [
        Entry("good.txt", b"good"),
        Entry("bad-stored.txt", b"stored data", bad_crc=True, method=STORED),
        Entry("bad-deflated.txt", b"deflated data " * 100, bad_crc=True, method=DEFLATED),
        Entry("short.txt", b"short data " * 100, declared_size=5000, bad_crc=True, method=DEFLATED),
        Entry("broken.txt", b"broken data " * 100, damaged=True, method=DEFLATED),
        Entry("after.txt", b"after"),
    ])

    # Python's zipfile writing entries straight into a copy of the stub: the
    # archive's offsets count from the file's first byte.
    shutil.copyfile(stub, os.path.join(out, "python.exe"))
    with zipfile.ZipFile(os.path.join(out, "python.exe"), "a") as z:
        z.writestr("docs/readme.txt", b"readme\r\n")
        z.writestr("docs/sub/big.bin", big, compress_type=zipfile.ZIP_DEFLATED)

    one = [Entry("c.txt", b"comment test")]
    write_package(os.path.join(out, "comment-max.exe"), one, comment=b"C" * 65513, stub=stub)
    # One comment byte more than the setup program reaches: the package
    # builder refuses to write it, so it is put together here.
    with open(stub, "rb") as s, open(os.path.join(out, "comment-over.exe"), "wb") as f:
        f.write(s.read() + zip_bytes(one, comment=b"C" * 65514))
    write_package(os.path.join(out, "empty.exe"), [], stub=stub)
    shutil.copyfile(stub, os.path.join(out, "nopackage.exe"))

    with open(os.path.join(out, "stamp"), "w") as f:
        f.write("ok\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
