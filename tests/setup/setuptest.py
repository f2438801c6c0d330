"""Helpers for the installer's and uninstaller's end-to-end tests: the package
builder (scripts/make_package.py, re-exported here), readers for the logs
of the helper programs in tests/setup/helpers, and the test prefix's folders
and registry as seen from outside.

    from setuptest import Entry, write_package, read_recorder_log
"""
import glob
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from make_package import (DEFLATED, STORED, Entry, entries_from_dir, entries_from_manifest,  # noqa: E402,F401
                          parse_date, write_package, zip_bytes)
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "wine"))
import winetest  # noqa: E402

ENCODING = "cp1252"
PREFIX = os.environ.get("PARLIN_WINEPREFIX") or os.path.join(os.environ.get("PARLIN_BUILD", ""), "wineprefix")
DRIVE_C = os.path.join(PREFIX, "drive_c")
# Programs that lie inside the prefix (installed ones, reg.exe) run with the
# build tree's prefix and home folder.
WINE_ENV = {"PARLIN_WINEPREFIX": PREFIX,
            "PARLIN_WINEHOME": os.path.join(os.environ.get("PARLIN_BUILD", ""), "winehome")}


def linux_path(win):
    """C:\\a\\b -> <prefix>/drive_c/a/b (case as written)."""
    assert win[:3].upper() == "C:\\", win
    return os.path.join(DRIVE_C, *[p for p in win[3:].split("\\") if p])


def user_name():
    """The Wine user's folder name below C:\\users."""
    users = [u for u in glob.glob(os.path.join(DRIVE_C, "users", "*")) if os.path.basename(u) != "Public"]
    assert len(users) == 1, users
    return os.path.basename(users[0])


def desktop():
    return "C:\\users\\%s\\Desktop\\" % user_name()


def programs_menu():
    return "C:\\users\\%s\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\" % user_name()


def reg(*args, wine_run=None):
    """Runs reg.exe under Wine in the test prefix: (exit code, output as text).
    It is the reg.exe of the tree's programs' system folder, so it works in
    their registry view unless /reg:32 or /reg:64 says otherwise. reg.exe
    writes the OEM code page (437)."""
    wine_run = wine_run or os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "wine", "wine-run.sh")
    # Output through a file: a pipe stays open as long as Wine's services run.
    with tempfile.TemporaryFile() as out:
        proc = subprocess.run([wine_run, os.path.join(DRIVE_C, "windows", winetest.SYSTEM_DIR, "reg.exe"), *args],
                              stdout=out, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL,
                              timeout=120, env=dict(os.environ, **WINE_ENV))
        out.seek(0)
        return proc.returncode, out.read().decode("cp437")


def reg_values(key):
    """All values of a registry key as {name: data}; None when the key is missing."""
    return parse_reg_query(*reg("query", key))


def reg_values_in_views(key):
    """reg_values of key in the 64-bit and the 32-bit registry view (HKLM\\Software
    through WOW6432Node): {"/reg:64": ..., "/reg:32": ...}."""
    return {view: parse_reg_query(*reg("query", key, view)) for view in ("/reg:64", "/reg:32")}


def parse_reg_query(code, text):
    """The values that `reg query` printed as {name: data}; None when it failed."""
    if code != 0:
        return None
    values = {}
    for line in text.splitlines():
        if line.startswith("    "):
            parts = line[4:].split("    ", 2)
            values[parts[0]] = parts[2] if len(parts) > 2 else ""
    return values


def read_recorder_log(path):
    """The runs recorded by recorder.exe (and its copies) in the log at path, oldest
    first: one dict per run with the keys program, commandline, argc (int),
    args (list), cwd, SetupExeDir, InstallDir (None when unset) and exit (int).
    A missing log gives []."""
    if not os.path.exists(path):
        return []
    with open(path, "rb") as f:
        text = f.read().decode(ENCODING)
    runs = []
    for block in text.split("\n\n"):
        if not block.strip():
            continue
        run = {"args": [], "SetupExeDir": None, "InstallDir": None}
        for line in block.split("\n"):
            key, sep, value = line.partition("=")
            if not sep:
                continue  # "<name> unset"
            if key.startswith("arg") and key[3:].isdigit():
                run["args"].append(value)
            elif key in ("argc", "exit"):
                run[key] = int(value)
            else:
                run[key] = value
        runs.append(run)
    return runs


def read_regdll_log(path):
    """The calls recorded by regdll.dll: a list of (kind, dll path, current folder),
    kind "register" or "unregister". A missing log gives []."""
    if not os.path.exists(path):
        return []
    calls = []
    with open(path, "rb") as f:
        for line in f.read().decode(ENCODING).splitlines():
            kind, _, rest = line.partition(" ")
            dll, _, cwd = rest.rpartition(" cwd=")
            calls.append((kind, dll, cwd))
    return calls
