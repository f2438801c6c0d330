#!/usr/bin/env python3
"""Makes the chat's setup program: the setup stub with the package of the
chat client and server appended.

  make_chat_setup.py --out parlin2_client_setup.exe --stub setupstub.exe
                     --sources setup/chat-package --program parlin2_client.exe=PATH
                     [--program parlin2_server.exe=PATH] [--program uninstall.exe=PATH]

setup.zip (what lands in the installation folder): the programs, the
uninstall record's file lists (uninstall.dat), Help/help.htm and an empty
History/ folder. The package, in this order: setup.ini with its required
disk space filled in from setup.zip's unpacked sizes, setup.zip, the
language file, licence, readme and the wizard's pictures splash.bmp and
header.ico (drawn from the client's own artwork, client/assets/make_assets.py).
Entries are dated by their files' modification times. Prints the size of
every shipped file.
"""
import argparse
import os
import sys
import time

TOP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
sys.path.insert(0, os.path.join(TOP, "scripts"))
sys.path.insert(0, os.path.join(TOP, "client", "assets"))
import make_assets  # noqa: E402
from make_package import DEFLATED, Entry, write_package, zip_bytes  # noqa: E402

PACKAGE_FILES = ("Deutsch.lng", "licence.txt", "readme.txt")
MB = 1024 * 1024


def file_entry(name, path):
    return Entry(name, file=path, date=time.localtime(os.path.getmtime(path))[:6], method=DEFLATED)


def folder_entry(name, path):
    return Entry(name, date=time.localtime(os.path.getmtime(path))[:6])


def splash_picture():
    """The welcome and install pages' left band (130x300): the client's
    speech-bubble mark and name on the blue of its About picture."""
    c = make_assets.Canvas(130, 300)
    for y in range(300):
        shade = y * 114 // 300
        for x in range(130):
            c.px[y][x] = (0, 40 + shade, 120 + shade)
    c.disc(65, 100, 44, (250, 250, 250))
    c.polygon([(38, 126), (26, 160), (62, 138)], (250, 250, 250))
    c.text(31, 86, "KP2", (20, 60, 180), scale=4)
    c.text(17, 190, "Parlin 2", (255, 255, 255), scale=2, shadow=(0, 0, 60))
    return make_assets.bmp_file(c)


def header_icon():
    """The header's icon: the client's program icon (32x32 and 16x16)."""
    return make_assets.ico_file([make_assets.program_icon(32), make_assets.program_icon(16)])


def with_disk_space(ini, size):
    """setup.ini's bytes with PrgSize set to size, in whole megabytes rounded up."""
    text = "PrgSize = %d MB" % ((size + MB - 1) // MB)
    lines = ini.decode("cp1252").split("\r\n")
    lines = [text if line.split("=")[0].strip().lower() == "prgsize" else line for line in lines]
    return "\r\n".join(lines).encode("cp1252")


def main(argv=None):
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--out", required=True)
    p.add_argument("--stub", required=True)
    p.add_argument("--sources", required=True)
    p.add_argument("--program", action="append", default=[], help="NAME=PATH of a program file")
    a = p.parse_args(argv)
    src = a.sources

    programs = [file_entry(*item.split("=", 1)) for item in a.program]
    help_dir = os.path.join(src, "Help")
    program_files = programs + [
        file_entry("uninstall.dat", os.path.join(src, "uninstall.dat")),
        folder_entry("Help/", help_dir),
        file_entry("Help/help.htm", os.path.join(help_dir, "help.htm")),
        folder_entry("History/", src),
    ]
    setup_zip = zip_bytes(program_files)

    ini_path = os.path.join(src, "setup.ini")
    with open(ini_path, "rb") as f:
        ini = with_disk_space(f.read(), sum(len(e.data) for e in program_files))
    # setup.zip is not the last entry: a stored ZIP archive there ends right
    # before the package's central directory with an end record of its own,
    # and Info-ZIP's zip then takes the wrong offset when it adjusts the
    # setup program (zip -A) or adds files to it.
    package = [Entry("setup.ini", ini, date=time.localtime(os.path.getmtime(ini_path))[:6], method=DEFLATED),
               Entry("setup.zip", setup_zip, date=time.localtime()[:6])]
    package += [file_entry(name, os.path.join(src, name)) for name in PACKAGE_FILES]
    drawn = time.localtime(os.path.getmtime(make_assets.__file__))[:6]
    package.append(Entry("splash.bmp", splash_picture(), date=drawn, method=DEFLATED))
    package.append(Entry("header.ico", header_icon(), date=drawn, method=DEFLATED))
    write_package(a.out, package, stub=a.stub)
    for name, path in [("setupstub.exe", a.stub)] + [item.split("=", 1) for item in a.program] + [
            (os.path.basename(a.out), a.out)]:
        print("%-26s %9d bytes" % (name, os.path.getsize(path)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
