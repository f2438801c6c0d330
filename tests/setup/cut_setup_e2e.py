"""The chat's setup program as a user's copy may arrive: cut short by an
interrupted download, with its package's end record broken or an entry's
name damaged, or signed (padding and a certificate table appended, named by
the program's header); and as a publisher makes one from the setup stub and
the package's files with the common ZIP tools: Info-ZIP's zip for the
package, the stub and the package put together with cat, then zip -A
(offsets counted from the file's first byte), an entry added afterwards with
zip, zip -A on the setup program itself, and Python's zipfile writing the
entries straight into a copy of the stub or streaming them (data
descriptors) to be put behind it. Each copy is made from the build tree's
own setup program or stub and run under Wine, quietly and with the wizard;
what it did is checked from outside: the box it showed, its exit code, the
install folder, the uninstall entry through reg.exe, the links, the setup
folders left in the temporary folder."""
# ctest time-out: 900
import glob
import io
import os
import shutil
import struct
import subprocess
import sys
import unittest
import zipfile

import winetest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from chat_product_e2e import (GUID, LINK, MENU_FOLDER, SETUP, TOOL_KEY, UNINSTALL_KEY, install_dir,  # noqa: E402
                              installed, remove_install, tree)
from setuptest import WINE_ENV, desktop, linux_path, programs_menu, reg, reg_values, user_name  # noqa: E402

COPY_TITLE, COPY_TEXT = "Error - Copy File", "Copying file(s) failed."
TARGET = "C:\\cut-target\\"
STUB = winetest.exe("setupstub")
INSTALLED = {"parlin2_client.exe", "parlin2_server.exe", "uninstall.exe", "uninstall.dat", "Help/", "Help/help.htm",
             "History/"}
END_RECORD = 22
TIMEOUT = 120


def temp_setup_folders():
    return set(glob.glob(os.path.join(linux_path("C:\\users\\%s\\Temp" % user_name()), "{*}")))


def sign(source, out, scratch):
    """source signed as a publisher signs a program: osslsigncode with a
    certificate of the test's own; it pads the program to a multiple of 8
    bytes and appends the certificate table."""
    key, cert = os.path.join(scratch, "key.pem"), os.path.join(scratch, "cert.pem")
    if not os.path.exists(cert):
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                        "-days", "3650", "-subj", "/CN=Parlin Test Publisher"],
                       check=True, timeout=120, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if os.path.exists(out):
        os.remove(out)
    subprocess.run(["osslsigncode", "sign", "-certs", cert, "-key", key, "-n", "Korvane Parlin", "-in", source,
                    "-out", out], check=True, timeout=120, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return out


def zip_adjusted(path):
    """Info-ZIP's step for a self-extractor: the archive's offsets made to
    count from the file's first byte."""
    subprocess.run(["zip", "-A", path], check=True, timeout=120, stdout=subprocess.DEVNULL)


def directory_counts_from(data, start):
    """Where the offsets of the archive that begins at start count from: "file"
    (the file's first byte) or "archive" (its own first byte), read from its
    end record: the central directory ends where that record begins."""
    end = data.rindex(b"PK\x05\x06")
    size, offset = struct.unpack_from("<II", data, end + 12)
    return {end: "file", end - start: "archive"}.get(offset + size, "neither")


def certificate_table(path):
    """(offset, size) of the certificate table that the program's header names."""
    with open(path, "rb") as f:
        data = f.read(4096)
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    optional = pe + 24
    directories = optional + (96 if struct.unpack_from("<H", data, optional)[0] == 0x10B else 112)
    return struct.unpack_from("<II", data, directories + 4 * 8)


class Unseekable(io.RawIOBase):
    """A stream that can only be written to, as a pipe."""

    def __init__(self):
        super().__init__()
        self.data = bytearray()

    def writable(self):
        return True

    def write(self, b):
        self.data += b
        return len(b)


class CutSetupProgram(unittest.TestCase):
    maxDiff = None

    @classmethod
    def setUpClass(cls):
        # The copies lie below the build tree, so that wine-run.sh finds the
        # build's prefix from their folder.
        cls.dir = os.path.join(winetest.BUILD, "cut-setup-e2e")
        shutil.rmtree(cls.dir, ignore_errors=True)
        os.makedirs(cls.dir)
        with open(SETUP, "rb") as f:
            cls.whole = f.read()
        with open(STUB, "rb") as f:
            cls.stub = f.read()
        assert cls.whole.startswith(cls.stub), "the setup program is the stub with the package appended"
        # The package's files, packed again by Info-ZIP's zip in name order,
        # appended to the stub with cat and adjusted with zip -A.
        cls.files = os.path.join(cls.dir, "package")
        with zipfile.ZipFile(io.BytesIO(cls.whole[len(cls.stub):])) as z:
            z.extractall(cls.files)
        cls.names = sorted(os.listdir(cls.files))
        subprocess.run(["zip", "-q", "-X", os.path.join(cls.dir, "package.zip"), *cls.names], cwd=cls.files,
                       check=True, timeout=120)
        with open(os.path.join(cls.dir, "package.zip"), "rb") as f:
            cls.cat = cls.stub + f.read()
        path = os.path.join(cls.dir, "zip-A.exe")
        with open(path, "wb") as f:
            f.write(cls.cat)
        zip_adjusted(path)
        with open(path, "rb") as f:
            cls.zip_a = f.read()

    def setUp(self):
        self.clean()

    def tearDown(self):
        self.clean()

    def clean(self):
        remove_install()
        shutil.rmtree(linux_path(TARGET), ignore_errors=True)

    def copy(self, name, data):
        path = os.path.join(self.dir, name + ".exe")
        with open(path, "wb") as f:
            f.write(data)
        return path

    def run_setup(self, path, switches, box):
        """Runs the copy; returns (text of the copy box or None, exit code).
        Without a box the run goes on (a wizard waits): it is ended then."""
        proc = subprocess.Popen([winetest.WINE_RUN, path, *switches], env=dict(os.environ, **WINE_ENV),
                                cwd=self.dir, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        text = None
        try:
            if box:
                text = winetest.answer_message_box(COPY_TITLE, 30000)
        finally:
            code = winetest.stop(proc, TIMEOUT if text is not None or not box else 5)
        return text, code

    def assert_nothing_installed(self, what):
        for folder in (TARGET, install_dir()):
            self.assertFalse(os.path.exists(linux_path(folder)), (what, folder))
        self.assertIsNone(reg_values(UNINSTALL_KEY), what)
        self.assertIsNone(reg_values(TOOL_KEY), what)
        self.assertFalse(os.path.lexists(linux_path(desktop() + LINK)), what)
        self.assertFalse(os.path.exists(linux_path(programs_menu() + MENU_FOLDER)), what)

    def test_a_cut_or_broken_copy_installs_nothing_and_says_so(self):
        n = len(self.whole)
        broken = bytearray(self.whole)
        broken[n - END_RECORD:n - END_RECORD + 4] = b"XXXX"  # the package's end record signature
        with open(sign(SETUP, os.path.join(self.dir, "signed.exe"), self.dir), "rb") as f:
            signed = f.read()
        copies = {
            "half": self.whole[:n // 2],
            "90 %": self.whole[:n * 9 // 10],
            "99 %": self.whole[:n * 99 // 100],
            "without its last 22 bytes": self.whole[:n - END_RECORD],
            "without its last 100 bytes": self.whole[:n - 100],
            "end record broken": bytes(broken),
            "signed, then cut inside the certificate table": signed[:len(signed) - 100],
            "made with zip -A, cut to half": self.zip_a[:len(self.zip_a) // 2],
            "made with zip -A, without its last 22 bytes": self.zip_a[:len(self.zip_a) - END_RECORD],
        }
        # ZIP's checksum covers an entry's data, not its name: setup.zip's
        # name in the central directory damaged by one bit.
        name = self.whole.rindex(b"setup.zip")  # in the central directory, which stands last
        assert self.whole[name - 46:name - 42] == b"PK\x01\x02", "a central directory header names setup.zip"
        renamed = bytearray(self.whole)
        renamed[name + 7] ^= 0x02  # setup.zkp
        copies["setup.zip's name damaged in the central directory"] = bytes(renamed)
        # The stub and an archive without entries, its offsets counted from
        # the file's first byte: no setup package.
        copies["no entries, offsets from the file"] = self.stub + struct.pack(
            "<IHHHHIIH", 0x06054B50, 0, 0, 0, 0, 0, len(self.stub), 0)
        for what, data in copies.items():
            path = self.copy("cut", data)
            for switches in (["/Q", "/P=" + TARGET], []):
                with self.subTest(what=what, switches=switches):
                    self.clean()
                    before = temp_setup_folders()
                    self.assertEqual(self.run_setup(path, switches, box=True), (COPY_TEXT, 0))
                    self.assert_nothing_installed(what)
                    self.assertEqual(temp_setup_folders() - before, set(), "setup folder left")

    def assert_installed(self, what):
        """The package installed into TARGET as the plain setup program
        installs it: files, uninstall entry naming the uninstaller, link; no
        setup folder left."""
        self.assertEqual(tree(linux_path(TARGET)), INSTALLED, what)
        entry = reg_values(UNINSTALL_KEY)
        self.assertIsNotNone(entry, what)
        self.assertEqual(entry.get("UninstallString"), '"%suninstall.exe"' % TARGET, what)
        self.assertTrue(os.path.isfile(linux_path(desktop() + LINK)), what)
        self.assertFalse(os.path.exists(installed()), what)

    def install_quietly(self, path, what):
        before = temp_setup_folders()
        self.assertEqual(self.run_setup(path, ["/Q", "/P=" + TARGET], box=False), (None, 0), what)
        self.assert_installed(what)
        self.assertEqual(temp_setup_folders() - before, set(), "setup folder left: %s" % what)

    def test_a_signed_copy_installs_as_the_plain_one(self):
        path = sign(SETUP, os.path.join(self.dir, "signed.exe"), self.dir)
        with open(path, "rb") as f:
            signed = f.read()
        offset, size = certificate_table(path)
        # What signing did: the program as it was after its headers (whose
        # checksum and certificate entry it set), zero bytes to a multiple
        # of 8, and the table at the end of the file.
        headers = 4096
        self.assertTrue(signed[headers:len(self.whole)] == self.whole[headers:])
        self.assertEqual((offset % 8, offset + size), (0, len(signed)))
        self.assertEqual(signed[len(self.whole):offset], bytes(offset - len(self.whole)))
        self.install_quietly(path, "signed")

    def test_copies_made_with_zip_tools_install_as_the_plain_one(self):
        # zip -A, then a file added to the setup program with zip.
        updated = self.copy("zip-A-update", self.zip_a)
        with open(os.path.join(self.dir, "added.txt"), "wb") as f:
            f.write(b"added after the setup program was made\r\n")
        subprocess.run(["zip", "-q", os.path.basename(updated), "added.txt"], cwd=self.dir, check=True,
                       timeout=120)
        # Python's zipfile writing the package's files into a copy of the stub.
        python = self.copy("python", self.stub)
        with zipfile.ZipFile(python, "a", zipfile.ZIP_DEFLATED) as z:
            for name in self.names:
                z.write(os.path.join(self.files, name), name)
        # Python's zipfile writing to a stream it cannot seek: each entry's
        # sizes in a data descriptor after its data; the stub put in front.
        stream = Unseekable()
        with zipfile.ZipFile(stream, "w", zipfile.ZIP_DEFLATED) as z:
            for name in self.names:
                z.write(os.path.join(self.files, name), name)
        streamed = self.copy("python-streamed", self.stub + bytes(stream.data))
        with zipfile.ZipFile(streamed) as z:
            self.assertTrue(all(i.flag_bits & 0x08 for i in z.infolist()), "sizes in data descriptors")
        # zip -A on a copy of the build's own setup program.
        shipped = self.copy("zip-A-shipped", self.whole)
        zip_adjusted(shipped)
        copies = [("cat", self.copy("cat", self.cat), "archive"),
                  ("zip -A", self.copy("zip-A", self.zip_a), "file"),
                  ("zip -A, then zip added.txt", updated, "file"),
                  ("Python zipfile", python, "file"),
                  ("Python zipfile, streamed", streamed, "archive"),
                  ("zip -A on the setup program itself", shipped, "file")]
        for what, path, counted_from in copies:
            with self.subTest(what=what):
                self.clean()
                with open(path, "rb") as f:
                    data = f.read()
                # The copy is what the tool made: the stub unchanged in front,
                # the package's files behind it, the offsets counting from
                # where this case says.
                self.assertTrue(data.startswith(self.stub))
                self.assertEqual(directory_counts_from(data, len(self.stub)), counted_from)
                with zipfile.ZipFile(path) as z:
                    self.assertIsNone(z.testzip())
                    expected = self.names + (["added.txt"] if "added" in what else [])
                    self.assertEqual(sorted(z.namelist()), sorted(expected))
                self.install_quietly(path, what)


if __name__ == "__main__":
    unittest.main()
