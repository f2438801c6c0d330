#!/usr/bin/env python3
"""Builds setup packages: plain ZIP archives with exactly the entry names,
dates and comment given, optionally appended to the setup stub.

Command line:
  make_package.py --out setup.exe --stub setupstub.exe --dir package-folder
  make_package.py --out setup.zip --manifest files.json [--comment TEXT] [--stored]

  --dir FOLDER       every file and folder below FOLDER, in sorted order, with
                     directory entries ("sub/"), dated by their modification time
                     (or --date)
  --manifest FILE    a JSON list of entries (after those of --dir):
                     {"name": "docs/readme.txt",            entry name, Windows-1252
                      "file": "path" | "text": "..." | "hex": "0a0b",   data (none: empty;
                                                             relative paths from the manifest's folder)
                      "date": "2007-04-09 14:37:58",        optional
                      "method": "stored" | "deflated",      optional
                      "bad_crc": true,                       optional: a wrong CRC-32
                      "declared_size": 5000,                 optional: the uncompressed size stored
                      "damaged": true}                       optional: deflate data that breaks off
                                                             into an invalid block half-way
  --date "Y-M-D H:M:S"  date of every --dir entry and of manifest entries without one
  --comment TEXT / --comment-file FILE   the archive comment (up to 65,535 bytes;
                     with --stub up to 65,513, the most the setup program finds)
  --stored           store --dir files and manifest entries without "method"
                     (default: deflate them)
  --stub FILE        write FILE's bytes first, the archive after them

As a module (tests): Entry, zip_bytes(entries, comment), write_package(out,
entries, comment, stub), entries_from_dir(folder), entries_from_manifest(path).
Offsets in the archive count from its own first byte, so it opens the same on
its own and appended to a program file.
"""
import argparse
import json
import os
import struct
import sys
import time
import zlib

STORED = 0
DEFLATED = 8
ENCODING = "cp1252"
MAX_COMMENT = 0xFFFF
# The setup program looks for the archive's end record (22 bytes and the
# comment) within the last 65,535 bytes of its package, as the ZIP reader does.
END_RECORD = 22
MAX_SETUP_COMMENT = 0xFFFF - END_RECORD


def _name_bytes(name):
    return name if isinstance(name, bytes) else name.encode(ENCODING)


def parse_date(text):
    """'2007-04-09 14:37:58' -> (2007, 4, 9, 14, 37, 58); no calendar check, so
    impossible dates (2007-02-30) can be stored on purpose."""
    day, _, clock = text.strip().partition(" ")
    y, mo, d = (int(x) for x in day.split("-"))
    h, mi, s = (int(x) for x in (clock or "0:0:0").split(":"))
    return (y, mo, d, h, mi, s)


def dos_date_time(date):
    """(year, month, day, hour, minute, second) -> (DOS date, DOS time). Seconds
    are kept in 2-second steps; years 1980-2107. Fields are not checked against
    the calendar, only masked into their bits."""
    y, mo, d, h, mi, s = date
    if not 1980 <= y <= 2107:
        raise ValueError("a ZIP date holds years 1980-2107, not %d" % y)
    return (((y - 1980) << 9) | ((mo & 0xF) << 5) | (d & 0x1F),
            ((h & 0x1F) << 11) | ((mi & 0x3F) << 5) | ((s // 2) & 0x1F))


class Entry:
    """One archive entry. name: str (Windows-1252) or bytes, stored exactly as
    given; a name ending in "/" or "\\" with no data is a directory entry.
    data: bytes or str; file: a path to read the data from instead."""

    def __init__(self, name, data=b"", file=None, date=(2007, 4, 9, 14, 37, 58),
                 method=STORED, bad_crc=False, declared_size=None, damaged=False):
        self.name = _name_bytes(name)
        if file is not None:
            with open(file, "rb") as f:
                data = f.read()
        self.data = data.encode(ENCODING) if isinstance(data, str) else bytes(data)
        self.date = tuple(date)
        self.method = STORED if self.is_directory() and not self.data else method
        self.bad_crc = bad_crc
        # Damaged packages: another uncompressed size than the data's, or
        # (deflated entries) data that stops being valid deflate half-way.
        self.declared_size = declared_size
        self.damaged = damaged
        if damaged and self.method != DEFLATED:
            raise ValueError("only deflated data can be damaged")

    def is_directory(self):
        return self.name.endswith((b"/", b"\\"))


def zip_bytes(entries, comment=b""):
    """The ZIP archive of entries, with comment (bytes or str) in its end record."""
    comment = _name_bytes(comment)
    if len(comment) > MAX_COMMENT:
        raise ValueError("a ZIP comment holds at most 65,535 bytes")
    out = bytearray()
    central = bytearray()
    for e in entries:
        crc = zlib.crc32(e.data) & 0xFFFFFFFF
        if e.bad_crc:
            crc ^= 0xFFFFFFFF
        if e.method == DEFLATED and e.damaged:
            # A stored deflate block of the first half, then a block of the
            # reserved type 3 (BFINAL 1, BTYPE 11): the inflater gives the
            # first half and then fails.
            half = e.data[:len(e.data) // 2]
            packed = struct.pack("<BHH", 0, len(half), len(half) ^ 0xFFFF) + half + b"\x07"
        elif e.method == DEFLATED:
            packer = zlib.compressobj(9, zlib.DEFLATED, -15)
            packed = packer.compress(e.data) + packer.flush()
        elif e.method == STORED:
            packed = e.data
        else:
            raise ValueError("method must be STORED or DEFLATED")
        ddate, dtime = dos_date_time(e.date)
        size = len(e.data) if e.declared_size is None else e.declared_size
        common = struct.pack("<HHHHHIII", 20, 0, e.method, dtime, ddate, crc, len(packed), size)
        offset = len(out)
        out += struct.pack("<I", 0x04034B50) + common + struct.pack("<HH", len(e.name), 0) + e.name + packed
        attributes = 0x10 if e.is_directory() else 0x20
        central += (struct.pack("<IH", 0x02014B50, 20) + common +
                    struct.pack("<HHHHHII", len(e.name), 0, 0, 0, 0, attributes, offset) + e.name)
    start = len(out)
    out += central
    out += struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(entries), len(entries), len(central), start,
                       len(comment)) + comment
    return bytes(out)


def write_package(out, entries, comment=b"", stub=None):
    """Writes the archive to out, after the bytes of the file stub when given.
    With a stub, a comment longer than the setup program can reach is refused
    (ValueError) and nothing is written."""
    comment = _name_bytes(comment)
    if stub and len(comment) > MAX_SETUP_COMMENT:
        raise ValueError("the comment has %d bytes; a setup program finds its package's end record only with a "
                         "comment of at most %d bytes" % (len(comment), MAX_SETUP_COMMENT))
    data = zip_bytes(entries, comment)
    with open(out, "wb") as f:
        if stub:
            with open(stub, "rb") as s:
                f.write(s.read())
        f.write(data)


def entries_from_dir(folder, date=None, method=STORED):
    """Entries for everything below folder ("sub/" directory entries, "sub/x.txt"
    files) in sorted order; dated by date or each file's modification time."""
    entries = []

    def when(path):
        return date or time.localtime(os.path.getmtime(path))[:6]

    for root, dirs, files in os.walk(folder):
        dirs.sort()
        rel = os.path.relpath(root, folder).replace(os.sep, "/")
        prefix = "" if rel == "." else rel + "/"
        if prefix:
            entries.append(Entry(prefix, date=when(root), method=STORED))
        for name in sorted(files):
            path = os.path.join(root, name)
            entries.append(Entry(prefix + name, file=path, date=when(path), method=method))
    return entries


def entries_from_manifest(path, date=None, method=STORED):
    """Entries of a JSON manifest (see the module's description)."""
    with open(path, encoding="utf-8") as f:
        items = json.load(f)
    base = os.path.dirname(os.path.abspath(path))
    entries = []
    for item in items:
        kwargs = {"date": parse_date(item["date"]) if "date" in item else (date or (2007, 4, 9, 14, 37, 58)),
                  "method": {"stored": STORED, "deflated": DEFLATED}[item.get("method", "stored" if method == STORED else "deflated")],
                  "bad_crc": bool(item.get("bad_crc", False)),
                  "declared_size": item.get("declared_size"), "damaged": bool(item.get("damaged", False))}
        if "file" in item:
            kwargs["file"] = os.path.join(base, item["file"])
        elif "text" in item:
            kwargs["data"] = item["text"]
        elif "hex" in item:
            kwargs["data"] = bytes.fromhex(item["hex"])
        entries.append(Entry(item["name"], **kwargs))
    return entries


def main(argv=None):
    p = argparse.ArgumentParser(description="Builds a setup package (ZIP), optionally appended to the setup stub.")
    p.add_argument("--out", required=True)
    p.add_argument("--stub")
    p.add_argument("--dir")
    p.add_argument("--manifest")
    p.add_argument("--date", type=parse_date)
    p.add_argument("--comment")
    p.add_argument("--comment-file")
    p.add_argument("--stored", action="store_true", help="store instead of deflating")
    a = p.parse_args(argv)
    method = STORED if a.stored else DEFLATED
    entries = []
    if a.dir:
        entries += entries_from_dir(a.dir, a.date, method)
    if a.manifest:
        entries += entries_from_manifest(a.manifest, a.date, method)
    comment = b""
    if a.comment_file:
        with open(a.comment_file, "rb") as f:
            comment = f.read()
    elif a.comment:
        comment = a.comment.encode(ENCODING)
    try:
        write_package(a.out, entries, comment, a.stub)
    except ValueError as e:
        print("make_package.py: %s; nothing written" % e, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main())
