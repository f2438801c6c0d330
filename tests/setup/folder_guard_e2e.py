"""End-to-end tests of the install-folder guard under Wine: the user folders
that only a known-folder ID names, other names of a protected folder (a
second drive letter for drive C and the drive's administrative share, both
made in the test's own prefix), and folder names with a closing blank or dot.
The installer is started with /Q /P=<folder>, the uninstaller from such a
folder with delete-all; the results are read from outside: files, the
registry, the box and the exit code."""
import os
import shutil
import subprocess
import sys
import unittest

import winetest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "uninstall"))
from quiet_install_e2e import (COPY_TEXT, COPY_TITLE, GUID, PACKAGES, PREFIX, TIMEOUT, UNINSTALL_KEY, Entry,  # noqa: E402
                               Package, clean, desktop, linux_path, reg_values, user_folder)
import uninstall_e2e  # noqa: E402

DOSDEVICES = os.path.join(PREFIX, "dosdevices")
SECOND_DRIVE = os.path.join(DOSDEVICES, "y:")
SHARE = os.path.join(DOSDEVICES, "unc", "localhost", "c$")


def other_names_of_drive_c():
    """Y: and \\\\localhost\\C$ for the prefix's drive C, as a mapped drive or
    subst and the administrative share give them on Windows."""
    drive_c = os.path.join(PREFIX, "drive_c")
    for link in (SECOND_DRIVE, SHARE):
        os.makedirs(os.path.dirname(link), exist_ok=True)
        if os.path.lexists(link):
            os.remove(link)
        os.symlink(drive_c, link)


def remove_other_names():
    for link in (SECOND_DRIVE, SHARE):
        if os.path.lexists(link):
            os.remove(link)


def user_folders():
    """The user folders without a classic shell-folder code, as a new prefix
    has them; made where the prefix lacks one (a real folder, never a link
    into the host's home)."""
    user = "C:\\users\\%s\\" % user_folder()
    folders = [user + name for name in ("Downloads", "Saved Games", "Contacts", "Links", "Searches",
                                        "AppData\\LocalLow")] + ["C:\\users\\Public\\Downloads"]
    for f in folders:
        path = linux_path(f)
        if os.path.islink(path):
            os.remove(path)
        os.makedirs(path, exist_ok=True)
    return folders


class InstallFolderGuardTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        os.makedirs(PACKAGES, exist_ok=True)
        other_names_of_drive_c()

    @classmethod
    def tearDownClass(cls):
        remove_other_names()

    def tearDown(self):
        while winetest.answer_message_box(COPY_TITLE, 200) is not None:
            pass

    def package(self):
        sections = [("Settings", [("ProgExe", "Tool.exe"), ("DefaultDir", "C:\\qi\\x")]),
                    ("Info", [("Titel", "Guarded"), ("GUID", GUID)]),
                    ("Task", [("Desktop", "1")]),
                    ("UserTask", [("Number", "1"), ("Task1", "6|2147483649|Software\\ParlinE2E|V|x")])]
        return Package("guarded", sections, [Entry("guard-marker.txt", b"x"), Entry("Tool.exe", b"x")])

    def traces_gone(self, what):
        self.assertIsNone(reg_values("HKCU\\Software\\ParlinE2E"), what)
        self.assertIsNone(reg_values(UNINSTALL_KEY + GUID), what)
        self.assertFalse(os.path.exists(linux_path(desktop() + "Guarded.lnk")), what)

    def remove_traces(self):
        reg_values("HKCU\\Software\\ParlinE2E")  # the prefix is ready
        uninstall_e2e.wine("reg", "delete", "HKCU\\Software\\ParlinE2E", "/f")
        uninstall_e2e.wine("reg", "delete", "HKLM\\" + UNINSTALL_KEY[5:] + GUID, "/f")
        if os.path.exists(linux_path(desktop() + "Guarded.lnk")):
            os.remove(linux_path(desktop() + "Guarded.lnk"))

    def test_refused_install_folders(self):
        user = "C:\\users\\%s\\" % user_folder()
        # Where each refused folder lies on drive C (None: not below C:).
        cases = [(f, f) for f in user_folders()]
        cases += [(user + "Downloads\\.", user + "Downloads"), (user + "Downloads\\", user + "Downloads")]
        cases += [("Y:\\Program Files", "C:\\Program Files"), ("y:\\program files\\", "C:\\Program Files"),
                  ("Y:\\", "C:\\"), ("Y:\\windows", "C:\\windows"), ("Y:\\windows\\guard\\x", "C:\\windows\\guard\\x"),
                  ("Y:\\users\\%s\\Downloads" % user_folder(), user + "Downloads"),
                  ("\\\\localhost\\C$\\Program Files", "C:\\Program Files"),
                  ("\\\\localhost\\C$\\Windows\\x", "C:\\windows\\x"),
                  # A part that ends in a blank: Windows would drop it, Wine makes a
                  # folder of that name. (Closing dots Wine's full path drops itself.)
                  ("C:\\Program Files ", "C:\\Program Files "), ("C:\\Program Files \\", "C:\\Program Files "),
                  ("C:\\qi\\Tool \\sub", "C:\\qi\\Tool \\sub")]
        # A user's document in Downloads, and another vendor's file in Program Files.
        document = linux_path(user + "Downloads\\letter.txt")
        with open(document, "wb") as f:
            f.write(b"a user's document")
        for folder, on_c in cases:
            with self.subTest(folder):
                clean("C:\\qi")
                self.remove_traces()
                proc = self.package().start("/Q", "/P=" + folder)
                try:
                    text = winetest.answer_message_box(COPY_TITLE, 60000)
                finally:
                    code = winetest.stop(proc, TIMEOUT)
                self.assertEqual((text, code), (COPY_TEXT, 0))
                self.assertFalse(os.path.exists(os.path.join(linux_path(on_c), "guard-marker.txt")))
                self.assertFalse(os.path.exists(linux_path("C:\\qi\\x\\guard-marker.txt")))
                for made in ("C:\\Program Files ", "C:\\qi\\Tool ", "C:\\windows\\guard",
                             "C:\\windows\\x"):
                    self.assertFalse(os.path.lexists(linux_path(made)), made)
                self.traces_gone(folder)
        with open(document, "rb") as f:
            self.assertEqual(f.read(), b"a user's document")
        os.remove(document)

    def test_folders_below_them_stay_allowed(self):
        user = "C:\\users\\%s\\" % user_folder()
        user_folders()
        for folder, on_c in (("Y:\\qi\\Allowed", "C:\\qi\\Allowed"), (user + "Downloads\\Tool", user + "Downloads\\Tool"),
                             ("\\\\localhost\\C$\\qi\\Share", "C:\\qi\\Share"), ("C:\\qi\\.Tool", "C:\\qi\\.Tool")):
            with self.subTest(folder):
                clean("C:\\qi")
                self.remove_traces()
                self.package().run("/Q", "/P=" + folder)
                self.assertTrue(os.path.exists(os.path.join(linux_path(on_c), "guard-marker.txt")))
                self.remove_traces()
                shutil.rmtree(linux_path(on_c), ignore_errors=True)


class UninstallFromOtherNameTest(unittest.TestCase):
    """The uninstaller in Program Files reached as Y:\\Program Files and in the
    user's Downloads: delete-all removes nothing there."""

    @classmethod
    def setUpClass(cls):
        other_names_of_drive_c()
        uninstall_e2e.Uninstaller.setUpClass()

    @classmethod
    def tearDownClass(cls):
        remove_other_names()

    def test_delete_all_keeps_other_files(self):
        user = "C:\\users\\%s\\" % user_folder()
        user_folders()
        program_files = winetest.PROGRAM_FILES
        cases = [(program_files, "Y:" + program_files[2:]), (user + "Downloads\\", "Y:\\" + user[3:] + "Downloads\\"),
                 (user + "Downloads\\", user + "Downloads\\")]
        for i, (folder, started_as) in enumerate(cases):
            with self.subTest(started_as):
                name = "Guard U%d" % i
                others = [folder + "vendor-file.txt", folder + "Other Vendor\\file.txt"]
                for other in others:
                    uninstall_e2e.write(other, "another program's file")
                helper = uninstall_e2e.Uninstaller()
                helper.install(folder, name, files=["Tool.exe", "Other Vendor\\file.txt"], dirs=["Other Vendor\\"])
                env = uninstall_e2e.wine_env()
                proc = subprocess.Popen([uninstall_e2e.WINE, started_as + "Uninstall.exe"], env=env,
                                        cwd=uninstall_e2e.host(folder), stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
                try:
                    title = " " + name
                    winetest.wait_window(title)
                    for b in (uninstall_e2e.DELETE_ALL, uninstall_e2e.OK):
                        winetest.driver("click", title, b)
                    # The refusal as for any protected folder: the error box, nothing removed.
                    box = winetest.answer_message_box(" Programm entfernen", 60000)
                    self.assertEqual(box, "Uninstalling program not possible.")
                    self.assertEqual(proc.wait(timeout=60), 0)
                finally:
                    if proc.poll() is None:
                        winetest.kill(proc)
                for other in others:
                    self.assertTrue(uninstall_e2e.exists(other), other)
                for left in others + ["Uninstall.exe", "Tool.exe", "help.htm", "data\\state.txt", "uninstall.dat"]:
                    path = uninstall_e2e.host(left if left.startswith("C:") else folder + left)
                    if os.path.exists(path):
                        os.remove(path)
                shutil.rmtree(uninstall_e2e.host(folder + "data"), ignore_errors=True)
                shutil.rmtree(uninstall_e2e.host(folder + "Other Vendor"), ignore_errors=True)
                for made in (uninstall_e2e.menu(), "C:\\uninst_desk"):
                    shutil.rmtree(uninstall_e2e.host(made), ignore_errors=True)


if __name__ == "__main__":
    unittest.main(verbosity=2)
