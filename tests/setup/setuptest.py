"""Helpers for the installer's and uninstaller's end-to-end tests: the package
builder (scripts/make_package.py, re-exported here) and readers for the logs
of the helper programs in tests/setup/helpers.

    from setuptest import Entry, write_package, read_recorder_log
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from make_package import (DEFLATED, STORED, Entry, entries_from_dir, entries_from_manifest,  # noqa: E402,F401
                          parse_date, write_package, zip_bytes)

ENCODING = "cp1252"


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
