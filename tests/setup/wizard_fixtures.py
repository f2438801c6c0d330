#!/usr/bin/env python3
"""Writes the setup programs of the wizard's Wine tests (wizard_wintest.cpp):
the setup stub with a package appended, each package a setup.ini and the
wizard's optional files (licence, readme, splash picture, header icon).
Usage: wizard_fixtures.py <output folder> <stub program> <recorder program>"""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from make_package import Entry, write_package, zip_bytes  # noqa: E402

SPLASH_RGB = (200, 30, 40)
HEADER_RGB = (10, 200, 10)


def bitmap(width, height, rgb):
    """A 24-bit bottom-up bitmap file of one colour."""
    row = (width * 3 + 3) // 4 * 4
    pixels = (bytes((rgb[2], rgb[1], rgb[0])) * width).ljust(row, b"\0") * height
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    head = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    return head + info + pixels


def icon(rgb):
    """A 32x32 icon file of one colour (32 bits per pixel, empty mask)."""
    size = 32
    info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    xor = bytes((rgb[2], rgb[1], rgb[0], 255)) * size * size
    mask = b"\0" * (4 * size)
    image = info + xor + mask
    return struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), 22) + image


def ini(**groups):
    out = []
    for group, keys in groups.items():
        out.append("[%s]" % group)
        out.extend("%s = %s" % kv for kv in keys.items())
    return ("\r\n".join(out) + "\r\n").encode("cp1252")


def setup_ini(name, guid, info=None, task=None, settings=None, startmenu=None, usertask=None):
    i = {"Titel": name, "Version": "2.5", "GUID": guid, "PrgSize": "1 MB"}
    i.update(info or {})
    t = {"StartMenu": "1", "Desktop": "1", "StartProg": "1"}
    t.update(task or {})
    s = {"ProgExe": "recorder.exe", "DefaultDir": "C:\\wiztest\\%s\\Tool" % guid.strip("{}")}
    s.update(settings or {})
    m = {"DefaultDir": "Wiz Company\\Tool", "ProgLink": name}
    m.update(startmenu or {})
    return Entry("setup.ini", ini(Settings=s, Info=i, Task=t, StartMenue=m, UserTask=usertask or {}))


def long_text(lines):
    return b"".join(b"Line %05d of the licence text.\r\n" % n for n in range(lines))


def main(out, stub, recorder):
    os.makedirs(out, exist_ok=True)
    with open(recorder, "rb") as f:
        companion = f.read()
    images = [Entry("splash.bmp", bitmap(130, 300, SPLASH_RGB)), Entry("header.ico", icon(HEADER_RGB))]

    # No licence, no readme; author and e-mail; the images.
    write_package(os.path.join(out, "wizplain.exe"), [
        setup_ini("Wiz Plain", "{WIZ-PLAIN}",
                  info={"Author": "Ann Author", "EMail": "ann@example.com", "Date": "2007-04-09",
                        "Web": "http://www.example.com/"}),
    ] + images, stub=stub)

    # A licence over 32,767 characters (.rtf of 0 bytes counts as absent),
    # a readme as .rtf and .txt (the .rtf wins); no author, no e-mail.
    write_package(os.path.join(out, "wizlicence.exe"), [
        setup_ini("Wiz Licence", "{WIZ-LICENCE}", task={"Desktop": "0"}),
        Entry("licence.rtf", b""),
        Entry("licence.txt", long_text(1500) + b"END OF LICENCE"),
        Entry("readme.rtf", b"{\\rtf1\\ansi README FROM RTF\\par}"),
        Entry("readme.txt", b"README FROM TXT"),
    ], stub=stub)

    # Restart wanted; only an e-mail; no start-menu entries.
    write_package(os.path.join(out, "wizreboot.exe"), [
        setup_ini("Wiz Reboot", "{WIZ-REBOOT}", info={"EMail": "ops@example.com"},
                  task={"Reboot": "1", "StartMenu": "0", "Desktop": "0"}),
    ], stub=stub)

    # A damaged splash picture and header icon: neither is shown.
    bad = bytearray(bitmap(130, 300, SPLASH_RGB))
    struct.pack_into("<i", bad, 18, 0x7FFFFFFF)
    write_package(os.path.join(out, "wizbadimages.exe"), [
        setup_ini("Wiz Bad Images", "{WIZ-BADIMG}"),
        Entry("splash.bmp", bytes(bad)),
        Entry("header.ico", icon(HEADER_RGB)[:100]),
    ], stub=stub)

    # WhileAK.exe runs beside the wizard (a minute unless stopped); with
    # StartAK.exe closing the window stops it too.
    while_ak = [Entry("WhileAK.exe", companion), Entry("WhileAK.exe.wait", b"60000")]
    write_package(os.path.join(out, "wizwhile.exe"), [setup_ini("Wiz While", "{WIZ-WHILE}")] + while_ak, stub=stub)
    write_package(os.path.join(out, "wizstartak.exe"),
                  [setup_ini("Wiz StartAK", "{WIZ-STARTAK}"), Entry("StartAK.exe", b"never started")] + while_ak,
                  stub=stub)

    # A user task that runs slow.exe of the installation folder and waits
    # for it (the test puts it there and ends it).
    write_package(os.path.join(out, "wizlate.exe"), [
        setup_ini("Wiz Late", "{WIZ-LATE}", usertask={"Number": "1", "Task1": "9|%ProgDir%|slow.exe|0"}),
    ], stub=stub)

    # Program files whose last entry is damaged: the copy box comes at the
    # end of the program files, after the last position of the progress bar.
    program_files = [Entry("file%02d.txt" % n, b"x" * 1000) for n in range(20)]
    write_package(os.path.join(out, "wizbadcopy.exe"), [
        setup_ini("Wiz Bad Copy", "{WIZ-BADCOPY}", task={"Desktop": "0", "StartMenu": "0", "StartProg": "0"}),
        Entry("setup.zip", zip_bytes(program_files + [Entry("damaged.txt", b"y" * 1000, bad_crc=True)])),
    ], stub=stub)

    with open(os.path.join(out, "stamp"), "w") as f:
        f.write("ok\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], sys.argv[3])
