#!/usr/bin/env python3
"""The installer benchmark (run through scripts/bench-setup.sh, which builds
the x86_64 tree and provides the display and the Wine prefix).

Builds setup packages with scripts/make_package.py -- 2,003 small files
(about 10.6 MB), 23 large files (about 107 MB), a nearly empty one, and the
nearly empty one without its three links ("bare": the difference to "empty"
is what the links cost) -- and times, in interleaved rounds under the same
Wine:
  - the quiet install (setup.exe /Q /P=FOLDER) against bench_extract.exe, the
    smallest program on minizip that extracts the same setup.zip;
  - the uninstaller's normal removal of that install (from the press of OK to
    the end of the run) against bench_delete.exe, the smallest recursive
    delete of the same files.
Every time is taken inside Wine by bench_timer.exe. Prints the median and the
best of each and their ratios.

Environment: PARLIN_BIN (the x86_64 build's bin folder), PARLIN_WINEPREFIX,
PARLIN_WINEHOME.
"""
import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from make_package import DEFLATED, Entry, write_package, zip_bytes  # noqa: E402

BIN = os.environ["PARLIN_BIN"]
PREFIX = os.environ["PARLIN_WINEPREFIX"]
WINE_RUN = os.path.join(HERE, "..", "tests", "wine", "wine-run.sh")
ROOT_WIN = "C:\\parlin-bench\\"
ROOT = os.path.join(PREFIX, "drive_c", "parlin-bench")
DATE = (2007, 4, 9, 14, 36, 58)
MB = 1024 * 1024


def win(*parts):
    return ROOT_WIN + "\\".join(parts)


def host(win_path):
    assert win_path[:3].upper() == "C:\\", win_path
    return os.path.join(PREFIX, "drive_c", *[p for p in win_path[3:].split("\\") if p])


def payload(rng, size):
    """Bytes that deflate to a little over half their size: runs of words
    and runs of random bytes."""
    words = [b"chat", b"client", b"server", b"message", b"history", b"Korvane", b"Parlin", b"window", b"setup"]
    out = bytearray()
    while len(out) < size:
        out += b" ".join(rng.choice(words) for _ in range(rng.randint(20, 60))) + b"\r\n"
        out += rng.randbytes(rng.randint(150, 250))
    return bytes(out[:size])


def program_files(kind):
    """(name, bytes) of the files that the package installs, uninstall.dat
    and uninstall.exe aside."""
    rng = random.Random(6571 + len(kind))
    files = [("Tool.exe", payload(rng, 40000))]
    if kind == "small":  # 2,000 files of 1 to 10 KB in 40 folders
        for d in range(40):
            for f in range(50):
                files.append(("data\\d%02d\\f%02d.txt" % (d, f), payload(rng, rng.randint(1000, 9600))))
    elif kind == "large":  # 20 files of about 5.3 MB
        for f in range(20):
            files.append(("media\\m%02d.bin" % f, payload(rng, rng.randint(5_000_000, 6_000_000))))
    return files


def folders_of(files):
    folders = []
    for name, _ in files:
        parts = name.split("\\")[:-1]
        for i in range(1, len(parts) + 1):
            folder = "\\".join(parts[:i]) + "\\"
            if folder not in folders:
                folders.append(folder)
    # Subfolders before the folders that hold them, so that normal removal takes them all.
    return sorted(folders, key=lambda f: -f.count("\\"))


def record(kind, files, folders):
    text = ("[Settings]\r\nProgName = Parlin Bench %s\r\nVersion = 1.0\r\nMutexString =\r\nScript = 0\r\n"
            "NoDelAll = 0\r\n[Files]\r\n" % kind)
    text += "".join("F%d = %s\r\n" % (i, name) for i, (name, _) in enumerate(files))
    text += "[Dirs]\r\n" + "".join("D%d = %s\r\n" % (i, d) for i, d in enumerate(folders))
    return text


def setup_ini(kind, size):
    links = 0 if kind == "bare" else 1
    return ("[Settings]\r\nProgExe = Tool.exe\r\nDefaultDir = %s\r\n"
            "[Info]\r\nTitel = Parlin Bench %s\r\nVersion = 1.0\r\nGUID = {5E7AB000-0000-4000-8000-0000000000%02X}\r\n"
            "PrgSize = %d MB\r\nAuthor = Bench\r\n"
            "[Task]\r\nMutexString =\r\nDesktop = %d\r\nStartProg = 1\r\nReboot = 0\r\nNoUninstall = 0\r\nStartMenu = %d\r\n"
            "[StartMenue]\r\nDefaultDir = Parlin Bench %s\r\nProgLink = Parlin Bench %s\r\nUnistall = 1\r\n"
            % (win("run", "default"), kind, len(kind), (size + MB - 1) // MB, links, links, kind, kind))


def shipped_program(path):
    """A program file's bytes without its debug information, as a package
    ships it (the file as it is when the tool is missing)."""
    with tempfile.TemporaryDirectory() as scratch:
        stripped = os.path.join(scratch, "program.exe")
        try:
            subprocess.run(["x86_64-w64-mingw32-strip", "-o", stripped, path], check=True)
            path = stripped
        except (OSError, subprocess.CalledProcessError):
            pass
        with open(path, "rb") as f:
            return f.read()


def build_package(kind):
    """Writes the setup program and its setup.zip below ROOT; returns
    (package path, setup.zip path, file count, bytes, zip bytes), Windows paths."""
    files = program_files(kind)
    folders = folders_of(files)
    uninstaller = shipped_program(os.path.join(BIN, "uninstall.exe"))
    entries = [Entry(d.replace("\\", "/"), date=DATE) for d in reversed(folders)]
    entries += [Entry(name.replace("\\", "/"), data, date=DATE, method=DEFLATED) for name, data in files]
    entries.append(Entry("uninstall.dat", record(kind, files, folders), date=DATE, method=DEFLATED))
    entries.append(Entry("uninstall.exe", uninstaller, date=DATE, method=DEFLATED))
    setup_zip = zip_bytes(entries)
    size = sum(len(e.data) for e in entries)
    os.makedirs(os.path.join(ROOT, "packages"), exist_ok=True)
    zip_path = win("packages", kind + ".zip")
    with open(host(zip_path), "wb") as f:
        f.write(setup_zip)
    package = win("packages", kind + ".exe")
    write_package(host(package), [Entry("setup.ini", setup_ini(kind, size), date=DATE),
                                  Entry("setup.zip", setup_zip, date=DATE)],
                  stub=os.path.join(BIN, "setupstub.exe"))
    count = sum(1 for e in entries if not e.is_directory())
    return package, zip_path, count, size, len(setup_zip)


def timer(*args, check=True):
    """Runs bench_timer.exe with args; the numbers it printed (the timed
    program's exit code must be 0 when check is set)."""
    with tempfile.TemporaryFile() as out:
        # Output through a file: a pipe stays open as long as Wine's services run.
        code = subprocess.run([WINE_RUN, os.path.join(BIN, "bench_timer.exe"), *args], stdout=out,
                              stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL, timeout=900).returncode
        out.seek(0)
        text = out.read().decode("ascii", "replace")
    if code != 0:
        sys.exit("bench-setup: bench_timer %s failed (%d)" % (" ".join(args), code))
    numbers = [float(x) for x in text.split()]
    if check and numbers[-1] != 0:
        sys.exit("bench-setup: %s ended with exit code %d" % (" ".join(args), numbers[-1]))
    return numbers[:-1]


def wait_gone(*paths, timeout=60):
    end = time.monotonic() + timeout
    while any(os.path.lexists(p) for p in paths):
        if time.monotonic() > end:
            sys.exit("bench-setup: still there after %d s: %s" % (timeout, ", ".join(p for p in paths if os.path.lexists(p))))
        time.sleep(0.05)


def check_install(folder, count):
    found = sum(len(names) for _, _, names in os.walk(host(folder)))
    if found != count:
        sys.exit("bench-setup: %s holds %d files, not %d" % (folder, found, count))


def one_round(package, zip_path, count, ours_first):
    ours, minimal = win("run", "ours"), win("run", "minimal")
    for folder in (ours, minimal):
        shutil.rmtree(host(folder), ignore_errors=True)
    times = {}
    steps = [("install", lambda: timer("run", package, "/Q", "/P=" + ours)[0]),
             ("extract", lambda: timer("run", os.path.join(BIN, "bench_extract.exe"), zip_path, minimal)[0])]
    for name, step in (steps if ours_first else steps[::-1]):
        times[name] = step()
    check_install(ours, count)
    check_install(minimal, count)

    def removal():
        removal_time, whole = timer("uninstall", ours + "\\uninstall.exe")
        times["uninstall whole"] = whole
        # The self-delete batch takes the uninstaller and the folder after it.
        wait_gone(host(ours), host("C:\\~~uninst.bat"))
        return removal_time

    steps = [("removal", removal), ("delete", lambda: timer("run", os.path.join(BIN, "bench_delete.exe"), minimal)[0])]
    for name, step in (steps if ours_first else steps[::-1]):
        times[name] = step()
    if os.path.lexists(host(minimal)):
        sys.exit("bench-setup: bench_delete left %s" % minimal)
    return times


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--rounds", type=int, default=5, help="interleaved rounds per package (default 5)")
    p.add_argument("packages", nargs="*", default=["small", "large", "empty"], choices=["small", "large", "empty", "bare"],
                   help="small, large, empty (default: these three), bare")
    a = p.parse_args()
    print("Installer and uninstaller against the smallest programs doing the same job; x86_64 build under %s, "
          "%d rounds, seconds: median (best)" % (subprocess.run(["/usr/lib/wine/wine64", "--version"], stdout=subprocess.PIPE,
                                                            text=True).stdout.strip(), a.rounds))
    # One start first, so that no timed program starts the prefix.
    timer("run", os.path.join(BIN, "bench_delete.exe"), win("none"), check=False)
    for kind in a.packages:
        package, zip_path, count, size, packed = build_package(kind)
        rounds = [one_round(package, zip_path, count, i % 2 == 0) for i in range(a.rounds)]
        med = {k: statistics.median(r[k] for r in rounds) for k in rounds[0]}
        best = {k: min(r[k] for r in rounds) for k in rounds[0]}

        def pair(ours, minimal):
            return "%7.3f (%.3f)   minimal %-7s %7.3f (%.3f)   ratio %5.2f (%.2f)" % (
                med[ours], best[ours], minimal, med[minimal], best[minimal],
                med[ours] / med[minimal], best[ours] / best[minimal])

        print()
        print("%s: %d files, %.1f MB, setup.zip %.1f MB" % (kind, count, size / 1e6, packed / 1e6))
        print("  quiet install   %s" % pair("install", "extract"))
        print("  removal         %s   (whole uninstaller run %.3f)" % (pair("removal", "delete"), med["uninstall whole"]))
    shutil.rmtree(ROOT, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
