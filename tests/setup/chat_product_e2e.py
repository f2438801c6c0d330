"""The product's round trip under Wine: the chat client's setup program (as the
build tree makes it: the x86_64 one, or the shipped 32-bit one under the
32-bit Wine) installs the client quietly; the server and the installed
client chat; the installed uninstaller, answered through its window, removes
the client again. Everything is checked from outside: the prefix's files and
links, the registry through reg.exe, the chat through a raw protocol peer."""
import glob
import os
import shutil
import subprocess
import sys
import time
import unittest

import winetest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "client"))
import client_e2e  # noqa: E402
from setuptest import WINE_ENV, desktop, linux_path, programs_menu, reg, reg_values, reg_values_in_views  # noqa: E402

SETUP = winetest.exe("parlin2_client_setup")
GUID = "{AAE04238-DC36-48F7-A25C-6E35BB95FC07}"
INSTALL_DIR = winetest.PROGRAM_FILES + "Korvane Parlin\\"
MENU_FOLDER = "Korvane Parlin"
LINK = "Korvane Parlin 2.lnk"
UNINSTALL_KEY = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + GUID
TOOL_KEY = "HKCU\\SOFTWARE\\Ambrisk\\" + GUID
SELF_DELETE_BATCH = "C:\\~~uninst.bat"

# The uninstall window (its title is a blank and the record's program name)
# and its controls.
UNINSTALL_WINDOW = " Korvane Parlin"
HEADER, PROGRAM, DELETE_ALL, OK, READY = 2, 9, 10, 5, 7
REMOVAL_ERROR = " Programm deinstallieren"
BM_SETCHECK = 0x00F1
TIMEOUT = 120


def installed(*parts):
    return os.path.join(linux_path(INSTALL_DIR), *parts)


def tree(folder):
    """Every file and folder below folder, relative, folders ending in "/"."""
    out = set()
    for root, dirs, files in os.walk(folder):
        rel = os.path.relpath(root, folder)
        for d in dirs:
            out.add(os.path.normpath(os.path.join(rel, d)) + "/")
        for f in files:
            out.add(os.path.normpath(os.path.join(rel, f)))
    return out


def run_wine(path, args=(), cwd=None, wait=True):
    proc = subprocess.Popen([winetest.WINE_RUN, path, *args], cwd=cwd, env=dict(os.environ, **WINE_ENV),
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return winetest.stop(proc, TIMEOUT) if wait else proc


def remove_install():
    """Takes away what an earlier (failed) run may have left."""
    shutil.rmtree(linux_path(INSTALL_DIR), ignore_errors=True)
    shutil.rmtree(linux_path(programs_menu() + MENU_FOLDER), ignore_errors=True)
    for path in (desktop() + LINK, SELF_DELETE_BATCH):
        if os.path.lexists(linux_path(path)):
            os.remove(linux_path(path))
    reg("delete", UNINSTALL_KEY, "/f")


class ChatProductRoundTrip(unittest.TestCase):
    def setUp(self):
        self.scratch = winetest.scratch_dir("chat_product_" + self._testMethodName)
        self.server = None
        self.client = None
        self.uninstaller = None
        remove_install()

    def tearDown(self):
        if self.client:
            self.client.kill()
        for proc in (self.server, self.uninstaller):
            if proc and proc.poll() is None:
                winetest.kill(proc)
        if self.server:
            self.server.stdout.close()
        remove_install()

    def install(self):
        self.assertTrue(os.path.isfile(SETUP), "the build makes " + SETUP)
        self.assertEqual(run_wine(SETUP, ["/Q"], cwd=self.scratch), 0)
        self.assertEqual(tree(installed()),
                         {"parlin2_client.exe", "uninstall.exe", "uninstall.dat", "Help/", "Help/help.htm",
                          "History/"})
        for link in (desktop() + LINK, programs_menu() + MENU_FOLDER + "\\" + LINK,
                     programs_menu() + MENU_FOLDER + "\\Hilfe.lnk",
                     programs_menu() + MENU_FOLDER + "\\Deinstallieren.lnk"):
            self.assertTrue(os.path.isfile(linux_path(link)), link)
        # The entry lies in the setup program's own registry view only (for
        # the 32-bit one below WOW6432Node).
        views = reg_values_in_views(UNINSTALL_KEY)
        own, other = ("/reg:32", "/reg:64") if winetest.ARCH == "i686" else ("/reg:64", "/reg:32")
        entry = views[own]
        self.assertIsNotNone(entry, "uninstall entry")
        self.assertIsNone(views[other], "uninstall entry in the other registry view")
        self.assertEqual(entry.get("DisplayName"), "Korvane Parlin v2.0  2.0")
        self.assertEqual(entry.get("UninstallString"), '"%suninstall.exe"' % INSTALL_DIR)
        with open(installed("uninstall.dat"), "rb") as f:
            record = f.read().decode("cp1252")
        # The installer filled the package's copy with this install and the German texts.
        for line in ("ProgDir = " + INSTALL_DIR, "GUID = " + GUID, "Titel = Programm deinstallieren",
                     "DesktopIcon = " + desktop() + LINK, "History = History\\"):
            self.assertIn(line + "\r\n", record)

    def chat(self):
        """Server and installed client chat with a raw peer; the client quits."""
        self.server = winetest.start_chat_server(client_e2e.SERVER)
        anna = client_e2e.Client(installed(), history=False)
        anna.program = installed("parlin2_client.exe")
        anna.env = WINE_ENV
        self.client = anna
        anna.start()
        self.assertIsNotNone(anna.welcome, "the first start of the installed client greets")
        anna.set_nickname("Anna")
        anna.change_server_by_ip(127, 0, 0, 1)
        self.assertEqual(client_e2e.box("Hinweis!"), client_e2e.CONNECTED)

        eve = winetest.ChatPeer()
        try:
            eve.send("\\connect Eve")
            anna.wait_output("Eve ist dem Chatroom beigetreten.")
            anna.say("Hallo Eve")
            seen = b""
            deadline = time.monotonic() + 20
            while b"\\message Anna\x7fHallo Eve" not in seen and time.monotonic() < deadline:
                seen += eve.recv_bytes(1, 1.0)
            self.assertIn(b"\\message Anna\x7fHallo Eve", seen)
            eve.send("\\message Eve\x7fHallo Anna")
            anna.wait_output("Hallo Anna")
        finally:
            eve.close()
        self.assertEqual(anna.quit(), 0)
        files = tree(installed())
        self.assertTrue({"preferences.prefs", "start.prefs"} <= files, files)
        self.assertEqual(len([f for f in files if f.startswith("History/Verlauf_") and f.endswith(".his")]), 1,
                         files)

    def uninstall(self, delete_all):
        """Runs the installed uninstaller from outside its folder, as the
        uninstall entry does, and answers its window."""
        self.uninstaller = run_wine(installed("uninstall.exe"), cwd=self.scratch, wait=False)
        winetest.wait_window(UNINSTALL_WINDOW, 30000)
        self.assertEqual(winetest.driver("text", UNINSTALL_WINDOW, HEADER), "Programm deinstallieren")
        self.assertEqual(winetest.driver("text", UNINSTALL_WINDOW, PROGRAM), "Korvane Parlin (Version 2.0)")
        if delete_all:
            winetest.driver("send", UNINSTALL_WINDOW, DELETE_ALL, BM_SETCHECK, 1, 0)
            self.assertEqual(winetest.driver("state", UNINSTALL_WINDOW, DELETE_ALL).split()[2], "1")
        winetest.driver("click", UNINSTALL_WINDOW, OK)
        winetest.wait_until(lambda: winetest.driver("state", UNINSTALL_WINDOW, READY).split()[:2] == ["1", "1"],
                            60, 0.2, "the Ready button")
        self.assertEqual(winetest.windows(REMOVAL_ERROR), [], "no removal error box")
        winetest.driver("click", UNINSTALL_WINDOW, READY)
        self.assertEqual(winetest.stop(self.uninstaller, 60), 0)
        # The self-delete batch outlives the uninstaller and removes its program file.
        winetest.wait_until(lambda: not os.path.exists(installed("uninstall.exe"))
                            and not os.path.exists(linux_path(SELF_DELETE_BATCH)), 60, 0.2,
                            "the self-delete batch")

    def assert_removed(self):
        self.assertFalse(os.path.lexists(linux_path(desktop() + LINK)), "desktop link")
        self.assertFalse(os.path.exists(linux_path(programs_menu() + MENU_FOLDER)), "start-menu folder")
        # Neither registry view keeps anything of the product (a 32-bit
        # installer's HKLM\Software keys lie in WOW6432Node).
        for key in (UNINSTALL_KEY, TOOL_KEY):
            self.assertEqual(reg_values_in_views(key), {"/reg:64": None, "/reg:32": None}, key)

    def test_delete_all_leaves_nothing_of_the_client(self):
        self.install()
        self.chat()
        self.uninstall(delete_all=True)
        winetest.wait_until(lambda: not os.path.exists(installed()), 30, 0.2, "the installation folder gone")
        self.assert_removed()

    def test_normal_removal_keeps_only_the_chat_history(self):
        self.install()
        self.chat()
        history = sorted(glob.glob(installed("History", "*.his")))
        self.uninstall(delete_all=False)
        # The batch's rd fails on the folder that still holds the user's history.
        self.assertEqual(sorted(glob.glob(installed("History", "*"))), history)
        self.assertEqual(tree(installed()), {"History/"} | {"History/" + os.path.basename(h) for h in history})
        self.assert_removed()

    def test_second_quiet_install_goes_over_the_first(self):
        # What run-chat.sh does when run twice: the program files are put in
        # place again, the client's own files stay.
        self.install()
        with open(installed("start.prefs"), "wb") as f:
            f.write(b"FirstStart = 0\r\n")
        os.remove(installed("Help", "help.htm"))
        self.assertEqual(run_wine(SETUP, ["/Q"], cwd=self.scratch), 0)
        self.assertTrue(os.path.isfile(installed("Help", "help.htm")))
        with open(installed("start.prefs"), "rb") as f:
            self.assertEqual(f.read(), b"FirstStart = 0\r\n")
        self.assertIsNotNone(reg_values(UNINSTALL_KEY))

if __name__ == "__main__":
    unittest.main(verbosity=2)
