#!/usr/bin/env python3
"""The package builder against Python's own ZIP reader: exact entry names
(also Windows-1252 and hostile ones), dates, methods, the comment, a wrong
CRC, damaged data, a stub in front, and the command line with a folder and a manifest."""
import io
import json
import os
import subprocess
import sys
import tempfile
import unittest
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "..", "scripts", "make_package.py")
sys.path.insert(0, HERE)
from setuptest import DEFLATED, STORED, Entry, read_recorder_log, write_package, zip_bytes  # noqa: E402


def names(z):
    # zipfile decodes names without the UTF-8 flag as code page 437.
    return [i.orig_filename.encode("cp437") for i in z.infolist()]


class PackageBuilder(unittest.TestCase):
    def test_entries_come_back_exactly(self):
        entries = [
            Entry("docs/", date=(2007, 1, 15, 9, 5, 30)),
            Entry("docs/Pr\xfcfung \u20ac.txt", "\xe4\xf6\xfc", date=(2007, 4, 9, 14, 37, 58), method=DEFLATED),
            Entry(b"../a\x01b\\C:x", b"hostile"),
            Entry("L" * 150, b"x" * 5000, method=DEFLATED),
            Entry("empty.txt", b""),
        ]
        z = zipfile.ZipFile(io.BytesIO(zip_bytes(entries, comment="C" * 65535)))
        self.assertEqual(names(z), [b"docs/", b"docs/Pr\xfcfung \x80.txt", b"../a\x01b\\C:x", b"L" * 150, b"empty.txt"])
        infos = z.infolist()
        self.assertEqual([i.date_time for i in infos[:2]], [(2007, 1, 15, 9, 5, 30), (2007, 4, 9, 14, 37, 58)])
        self.assertEqual([i.compress_type for i in infos], [STORED, DEFLATED, STORED, DEFLATED, STORED])
        self.assertTrue(infos[0].is_dir())
        self.assertEqual(z.read(infos[1]), b"\xe4\xf6\xfc")
        self.assertEqual(z.read(infos[3]), b"x" * 5000)
        self.assertEqual(z.read(infos[4]), b"")
        self.assertEqual(z.comment, b"C" * 65535)
        self.assertIsNone(z.testzip())
        with self.assertRaises(ValueError):
            zip_bytes(entries, comment=b"C" * 65536)

    def test_wrong_crc_is_caught_by_a_reader(self):
        z = zipfile.ZipFile(io.BytesIO(zip_bytes([Entry("ok.txt", b"ok"), Entry("bad.txt", b"data", bad_crc=True)])))
        self.assertEqual(z.testzip(), "bad.txt")

    def test_damaged_entries_are_caught_by_a_reader(self):
        data = b"deflated data " * 50
        entries = [Entry("long.txt", data, method=DEFLATED, declared_size=len(data) + 100, bad_crc=True),
                   Entry("broken.txt", data, method=DEFLATED, damaged=True)]
        z = zipfile.ZipFile(io.BytesIO(zip_bytes(entries)))
        self.assertEqual(z.getinfo("long.txt").file_size, len(data) + 100)
        for name in ("long.txt", "broken.txt"):
            with self.assertRaises(Exception, msg=name):
                z.read(name)
        with self.assertRaises(ValueError):
            Entry("stored.txt", data, damaged=True)

    def test_impossible_dates_are_stored_as_given(self):
        z = zipfile.ZipFile(io.BytesIO(zip_bytes([Entry("d.txt", b"", date=(2007, 2, 30, 12, 0, 0))])))
        self.assertEqual(z.infolist()[0].date_time, (2007, 2, 30, 12, 0, 0))

    def test_command_line_appends_folder_and_manifest_to_a_stub(self):
        with tempfile.TemporaryDirectory() as tmp:
            folder = os.path.join(tmp, "pkg")
            os.makedirs(os.path.join(folder, "sub"))
            with open(os.path.join(folder, "setup.ini"), "wb") as f:
                f.write(b"[Settings]\r\n")
            with open(os.path.join(folder, "sub", "f.bin"), "wb") as f:
                f.write(bytes(range(256)) * 10)
            with open(os.path.join(tmp, "data.txt"), "wb") as f:
                f.write(b"from a file")
            manifest = os.path.join(tmp, "m.json")
            with open(manifest, "w", encoding="utf-8") as f:
                json.dump([{"name": "extra/data.txt", "file": "data.txt", "date": "2010-05-06 07:08:10"},
                           {"name": "bad.txt", "text": "t", "bad_crc": True, "method": "stored"}], f)
            stub = os.path.join(tmp, "stub.exe")
            with open(stub, "wb") as f:
                f.write(b"MZ" + b"\0" * 3000)
            out = os.path.join(tmp, "setup.exe")
            subprocess.run([sys.executable, SCRIPT, "--out", out, "--stub", stub, "--dir", folder,
                            "--manifest", manifest, "--date", "2007-04-09 14:37:58", "--comment", "hello"], check=True)
            with open(out, "rb") as f:
                self.assertEqual(f.read(3002), b"MZ" + b"\0" * 3000)
            z = zipfile.ZipFile(out)
            self.assertEqual(names(z), [b"setup.ini", b"sub/", b"sub/f.bin", b"extra/data.txt", b"bad.txt"])
            self.assertEqual(z.read("sub/f.bin"), bytes(range(256)) * 10)
            self.assertEqual(z.getinfo("sub/f.bin").compress_type, DEFLATED)
            self.assertEqual(z.getinfo("setup.ini").date_time, (2007, 4, 9, 14, 37, 58))
            self.assertEqual(z.read("extra/data.txt"), b"from a file")
            self.assertEqual(z.getinfo("extra/data.txt").date_time, (2010, 5, 6, 7, 8, 10))
            self.assertEqual(z.comment, b"hello")
            self.assertEqual(z.testzip(), "bad.txt")

    def test_a_comment_the_setup_program_cannot_reach_is_refused_with_a_stub(self):
        """The setup program finds the end record only within the last 65,535
        bytes: with --stub, a longer comment writes nothing (an existing file
        stays as it was); without a stub the whole ZIP range is allowed."""
        with tempfile.TemporaryDirectory() as tmp:
            stub = os.path.join(tmp, "stub.exe")
            with open(stub, "wb") as f:
                f.write(b"MZ" + b"\0" * 3000)
            manifest = os.path.join(tmp, "m.json")
            with open(manifest, "w", encoding="utf-8") as f:
                json.dump([{"name": "a.txt", "text": "a"}], f)
            for size, with_stub, written in ((65513, True, True), (65514, True, False), (65535, True, False),
                                             (65535, False, True)):
                with self.subTest(size=size, with_stub=with_stub):
                    comment = os.path.join(tmp, "comment.txt")
                    with open(comment, "wb") as f:
                        f.write(b"C" * size)
                    out = os.path.join(tmp, "setup.exe")
                    with open(out, "wb") as f:
                        f.write(b"before")
                    args = [sys.executable, SCRIPT, "--out", out, "--manifest", manifest, "--comment-file", comment]
                    r = subprocess.run(args + (["--stub", stub] if with_stub else []), capture_output=True, text=True)
                    with open(out, "rb") as f:
                        data = f.read()
                    if written:
                        self.assertEqual((r.returncode, r.stderr), (0, ""))
                        self.assertEqual(zipfile.ZipFile(out).comment, b"C" * size)
                    else:
                        self.assertEqual(r.returncode, 2)
                        self.assertIn("at most 65513 bytes", r.stderr)
                        self.assertIn("nothing written", r.stderr)
                        self.assertEqual(data, b"before")

    def test_recorder_log_reader(self):
        with tempfile.TemporaryDirectory() as tmp:
            log = os.path.join(tmp, "r.log")
            self.assertEqual(read_recorder_log(log), [])
            with open(log, "wb") as f:
                f.write(b"program=C:\\s\\BeforeAK.exe\ncommandline=\"C:\\s\\BeforeAK.exe\" a=b\nargc=1\narg1=a=b\n"
                        b"cwd=C:\\s\nSetupExeDir=Z:\\x \xe4\\\nInstallDir unset\nexit=1\n\n"
                        b"program=p\ncommandline=p\nargc=0\ncwd=C:\\\nSetupExeDir=\nInstallDir=C:\\P\\\nexit=0\n\n")
            runs = read_recorder_log(log)
            self.assertEqual(len(runs), 2)
            self.assertEqual(runs[0]["args"], ["a=b"])
            self.assertEqual(runs[0]["SetupExeDir"], "Z:\\x \xe4\\")
            self.assertIsNone(runs[0]["InstallDir"])
            self.assertEqual(runs[0]["exit"], 1)
            self.assertEqual(runs[1]["SetupExeDir"], "")
            self.assertEqual(runs[1]["InstallDir"], "C:\\P\\")


if __name__ == "__main__":
    unittest.main()
