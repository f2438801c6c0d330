#!/usr/bin/env python3
"""The uninstaller's large-record benchmark (run through
scripts/bench-uninstall.sh, which builds the x86_64 tree and provides the
display and the Wine prefix).

Writes an installed program by hand (the uninstaller, its program file and a
record whose [Files] and [Dirs] lists name ENTRIES paths each) and times,
inside Wine with bench_timer.exe, the normal removal from the press of OK to
the end of the run. Kinds of record:
  - missing: every entry names nothing (the lists of a much larger install,
    or an install already removed by hand);
  - files:   only the [Files] list, naming nothing;
  - dirs:    only the [Dirs] list, naming nothing;
  - real:    every entry names a file or a folder that is there (ENTRIES/50
    folders of 50 files each).
While the run goes on, the window is asked for its title over and over
(SendMessageTimeout, 60 s at most each); the longest wait for an answer is
printed beside the time. Prints the median and the best of each.

Environment: PARLIN_BIN (the x86_64 build's bin folder), PARLIN_WINEPREFIX,
PARLIN_WINEHOME.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
BIN = os.environ["PARLIN_BIN"]
PREFIX = os.environ["PARLIN_WINEPREFIX"]
WINE_RUN = os.path.join(HERE, "..", "tests", "wine", "wine-run.sh")
ROOT_WIN = "C:\\parlin-bench-uninst\\"
ROOT = os.path.join(PREFIX, "drive_c", "parlin-bench-uninst")


def host(win_path):
    assert win_path[:3].upper() == "C:\\", win_path
    return os.path.join(PREFIX, "drive_c", *[p for p in win_path[3:].split("\\") if p])


def install(kind, entries, uninstaller):
    """The installed program in ROOT\\<kind>; returns the uninstaller's path."""
    folder = ROOT_WIN + kind + "\\"
    shutil.rmtree(host(folder), ignore_errors=True)
    os.makedirs(host(folder))
    shutil.copy(uninstaller, host(folder + "uninstall.exe"))
    with open(host(folder + "Tool.exe"), "wb") as f:
        f.write(b"tool")
    files, dirs = [], []
    if kind == "real":
        for d in range(max(1, entries // 50)):
            os.makedirs(host(folder + "d%04d" % d))
            dirs.append("d%04d\\" % d)
            for i in range(50):
                name = "d%04d\\f%02d.txt" % (d, i)
                with open(host(folder + name), "wb") as f:
                    f.write(b"x")
                files.append(name)
    else:
        if kind in ("missing", "files"):
            files = ["gone\\sub%d\\file%06d.txt" % (i % 7, i) for i in range(entries)]
        if kind in ("missing", "dirs"):
            dirs = ["gone%06d\\sub\\" % i for i in range(entries)]
    files.append("Tool.exe")
    text = "[Settings]\r\nProgName = Parlin Bench Uninstall\r\nProgExe = Tool.exe\r\nMutexString =\r\n[Files]\r\n"
    text += "".join("F%d = %s\r\n" % (i, v) for i, v in enumerate(files))
    text += "[Dirs]\r\n" + "".join("D%d = %s\r\n" % (i, v) for i, v in enumerate(dirs))
    with open(host(folder + "uninstall.dat"), "wb") as f:
        f.write(text.encode("cp1252"))
    return folder + "uninstall.exe"


def timer(*args):
    with tempfile.TemporaryFile() as out:
        code = subprocess.run([WINE_RUN, os.path.join(BIN, "bench_timer.exe"), *args], stdout=out,
                              stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL, timeout=3600).returncode
        out.seek(0)
        text = out.read().decode("ascii", "replace")
    if code != 0:
        sys.exit("bench-uninstall: bench_timer %s failed (%d)" % (" ".join(args), code))
    numbers = [float(x) for x in text.split()]
    if numbers[-1] != 0:
        sys.exit("bench-uninstall: %s ended with exit code %d" % (" ".join(args), numbers[-1]))
    return numbers[:-1]


def wait_gone(path, timeout=60):
    end = time.monotonic() + timeout
    while os.path.lexists(path):
        if time.monotonic() > end:
            sys.exit("bench-uninstall: still there after %d s: %s" % (timeout, path))
        time.sleep(0.05)


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--rounds", type=int, default=3, help="rounds per record (default 3)")
    p.add_argument("--entries", type=int, nargs="*", default=[1000, 10000],
                   help="entries per list (default 1000 10000)")
    p.add_argument("--uninstaller", default=os.path.join(BIN, "uninstall.exe"),
                   help="the uninstaller to time (default: the build's)")
    p.add_argument("kinds", nargs="*", help="missing, files, dirs, real (default: all four)")
    a = p.parse_args()
    kinds = ["missing", "files", "dirs", "real"]
    for kind in a.kinds:
        if kind not in kinds:
            p.error("unknown kind: " + kind)
    kinds = a.kinds or kinds
    print("Uninstaller, normal removal of large records; x86_64 build under %s, %d rounds, "
          "seconds: median (best); longest wait for the window's answer during the run" %
          (subprocess.run(["/usr/lib/wine/wine64", "--version"], stdout=subprocess.PIPE, text=True).stdout.strip(),
           a.rounds))
    for entries in a.entries:
        for kind in kinds:
            runs = []
            for _ in range(a.rounds):
                program = install(kind, entries, a.uninstaller)
                runs.append(timer("uninstall-answer", program))
                wait_gone(host(program))
            removal = [r[0] for r in runs]
            longest = max(r[2] for r in runs)
            count = entries * (2 if kind == "missing" else 1)
            med = statistics.median(removal)
            print("  %-8s %7d entries  removal %8.3f (%.3f)  %7.3f ms an entry  longest wait %.3f s" %
                  (kind, count, med, min(removal), 1000 * med / count, longest))
    shutil.rmtree(ROOT, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
