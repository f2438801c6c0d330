#!/usr/bin/env python3
"""Makes the chat client's setup program: the setup stub with the client's
package appended.

  make_chat_setup.py --out parlin2_client_setup.exe --stub setupstub.exe
                     --sources setup/chat-package --program parlin2_client.exe=PATH
                     [--program uninstall.exe=PATH]

setup.zip (what lands in the installation folder): the programs, the
uninstall record's file lists (uninstall.dat), Help/help.htm and an empty
History/ folder. The package: setup.ini with its required disk space filled
in from setup.zip's unpacked sizes, the language file, licence, readme and
setup.zip. Entries are dated by their files' modification times.
"""
import argparse
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from make_package import DEFLATED, Entry, write_package, zip_bytes  # noqa: E402

PACKAGE_FILES = ("Deutsch.lng", "licence.txt", "readme.txt")
MB = 1024 * 1024


def file_entry(name, path):
    return Entry(name, file=path, date=time.localtime(os.path.getmtime(path))[:6], method=DEFLATED)


def folder_entry(name, path):
    return Entry(name, date=time.localtime(os.path.getmtime(path))[:6])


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
    package = [Entry("setup.ini", ini, date=time.localtime(os.path.getmtime(ini_path))[:6], method=DEFLATED)]
    package += [file_entry(name, os.path.join(src, name)) for name in PACKAGE_FILES]
    package.append(Entry("setup.zip", setup_zip, date=time.localtime()[:6]))
    write_package(a.out, package, stub=a.stub)
    return 0


if __name__ == "__main__":
    sys.exit(main())
