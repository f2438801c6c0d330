"""The product's round trip under Wine: the chat's setup program (as the build
tree makes it: the x86_64 one, or the shipped 32-bit one under the 32-bit
Wine) installs client and server quietly into the user's application data
folder; the installed server and client chat; the installed uninstaller,
answered through its window, removes both again. Everything is checked from
outside: the prefix's files and links, the registry through reg.exe, the chat
through a raw protocol peer."""
import glob
import os
import shutil
import struct
import subprocess
import sys
import time
import unittest

import winetest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "client"))
import client_e2e  # noqa: E402
from quiet_install_e2e import PACKAGES, read_link  # noqa: E402
from setuptest import (WINE_ENV, desktop, linux_path, programs_menu, reg, reg_values,  # noqa: E402
                       reg_values_in_views, user_name)

SETUP = winetest.exe("parlin2_client_setup")
GUID = "{AAE04238-DC36-48F7-A25C-6E35BB95FC07}"
MENU_FOLDER = "Korvane Parlin"
LINK = "Korvane Parlin 2.lnk"
SERVER_LINK = "Chat-Server.lnk"
UNINSTALL_KEY = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + GUID
TOOL_KEY = "HKCU\\SOFTWARE\\Ambrisk\\" + GUID
SELF_DELETE_BATCH = "C:\\~~uninst.bat"

# The uninstall window (its title is a blank and the record's program name)
# and its controls; the login window that an ordinary user gets.
UNINSTALL_WINDOW = " Korvane Parlin"
HEADER, PROGRAM, DELETE_ALL, OK, CANCEL, READY = 2, 9, 10, 5, 6, 7
REMOVAL_ERROR = " Programm deinstallieren"
LOGIN_WINDOW = " Als Administrator anmelden"
BM_SETCHECK = 0x00F1
TIMEOUT = 120

# The wizard (its caption is a blank, the title and the version once), its
# page containers and buttons.
WIZARD = " Korvane Parlin 2.0"
WELCOME, LICENCE, SETTINGS, INFORMATION, INSTALL_PAGE = 26, 12, 16, 10, 31
ACCEPT, FOLDER_FIELD, START_PROGRAM = 14, 19, 36
NEXT, INSTALL, FINISH = 6, 8, 9
SHOTS = os.path.join(winetest.BUILD, "test-screenshots")

# The font of every text control, as the windows make them (a control
# without a font of its own has the default GUI font): the windriver
# measures each shown text in it against the control's size.
ARIAL_8, ARIAL_8_BOLD, ARIAL_9, ARIAL_9_BOLD = "Arial:8:400", "Arial:8:700", "Arial:9:400", "Arial:9:700"
WIZARD_FONTS = {27: "Arial:12:700", 28: ARIAL_9, 29: ARIAL_9, 17: ARIAL_8_BOLD, 2: ARIAL_8, 14: ARIAL_9,
                15: ARIAL_9, 18: ARIAL_9_BOLD, 20: "gui", 21: ARIAL_9_BOLD, 23: "gui", 24: ARIAL_8, 25: ARIAL_9,
                32: "Arial:12:700", 33: ARIAL_9, 34: ARIAL_9_BOLD, 36: ARIAL_9, 5: "gui", 6: "gui",
                8: "MS Sans Serif:8:700", 7: "gui", 9: "gui"}
UNINSTALL_FONTS = {2: ARIAL_8_BOLD, 3: ARIAL_8, 8: "Arial:10:400", 9: "Arial:10:700", 10: "gui", 5: "gui",
                   6: "gui", 7: "gui"}
LOGIN_FONTS = {11: "gui", 13: "gui", 15: "System:10:700"}


def install_dir():
    """Where the package installs: a folder of the user's own application data
    (setup.ini's %AppData%Korvane Parlin\\), which the user can always write."""
    return "C:\\users\\%s\\AppData\\Roaming\\Korvane Parlin\\" % user_name()


def installed(*parts):
    return os.path.join(linux_path(install_dir()), *parts)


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


def visible(window, control):
    return winetest.driver("state", window, control).split()[1] == "1"


def shot(window, name):
    """The window's client area as SHOTS/<name>.png."""
    os.makedirs(SHOTS, exist_ok=True)
    bmp = os.path.join(SHOTS, name + ".bmp")
    winetest.driver("capture", window, "Z:" + bmp.replace("/", "\\"))
    with open(bmp, "rb") as f:
        picture = f.read()
    subprocess.run(["convert", bmp, bmp[:-4] + ".png"], check=True, timeout=60)
    os.remove(bmp)
    return picture


def pixel(bmp, x, y):
    """(r, g, b) of a bottom-up 24-bit BMP as the driver writes it."""
    offset, width, height = struct.unpack_from("<I", bmp, 10)[0], *struct.unpack_from("<ii", bmp, 18)
    at = offset + (height - 1 - y) * ((width * 3 + 3) & ~3) + x * 3
    return bmp[at + 2], bmp[at + 1], bmp[at]


def run_wine(path, args=(), cwd=None, wait=True):
    proc = subprocess.Popen([winetest.WINE_RUN, path, *args], cwd=cwd, env=dict(os.environ, **WINE_ENV),
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return winetest.stop(proc, TIMEOUT) if wait else proc


def remove_install():
    """Takes away what an earlier (failed) run may have left."""
    shutil.rmtree(installed(), ignore_errors=True)
    shutil.rmtree(linux_path(programs_menu() + MENU_FOLDER), ignore_errors=True)
    for path in (desktop() + LINK, SELF_DELETE_BATCH):
        if os.path.lexists(linux_path(path)):
            os.remove(linux_path(path))
    reg("delete", UNINSTALL_KEY, "/f")
    reg("delete", TOOL_KEY, "/f")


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
        folder = install_dir()
        self.assertEqual(tree(installed()),
                         {"parlin2_client.exe", "parlin2_server.exe", "uninstall.exe", "uninstall.dat", "Help/",
                          "Help/help.htm", "History/"})
        menu = programs_menu() + MENU_FOLDER + "\\"
        for link in (desktop() + LINK, menu + LINK, menu + "Hilfe.lnk", menu + "Deinstallieren.lnk"):
            self.assertTrue(os.path.isfile(linux_path(link)), link)
        # The server's start-menu link, a user task, starts it in its folder.
        os.makedirs(PACKAGES, exist_ok=True)
        server_link = read_link(menu + SERVER_LINK)
        self.assertIsNotNone(server_link, menu + SERVER_LINK)
        self.assertEqual((server_link["path"], server_link["workdir"], server_link["args"]),
                         (folder + "parlin2_server.exe", folder, ""))
        # The entry lies in the setup program's own registry view only (for
        # the 32-bit one below WOW6432Node).
        views = reg_values_in_views(UNINSTALL_KEY)
        own, other = ("/reg:32", "/reg:64") if winetest.ARCH == "i686" else ("/reg:64", "/reg:32")
        entry = views[own]
        self.assertIsNotNone(entry, "uninstall entry")
        self.assertIsNone(views[other], "uninstall entry in the other registry view")
        self.assertEqual(entry.get("DisplayName"), "Korvane Parlin  2.0")
        self.assertEqual(entry.get("UninstallString"), '"%suninstall.exe"' % folder)
        with open(installed("uninstall.dat"), "rb") as f:
            record = f.read().decode("cp1252")
        # The installer filled the package's copy with this install, the
        # server's link and the German texts; the package lists the server's
        # file and no longer the client's unpacked preferences.
        for line in ("ProgDir = " + folder, "GUID = " + GUID, "Titel = Programm deinstallieren",
                     "DesktopIcon = " + desktop() + LINK, "History = History\\", "Server = parlin2_server.exe",
                     "Task1 = 1|" + menu + SERVER_LINK):
            self.assertIn(line + "\r\n", record)
        self.assertNotIn("prefspak", record)

    def chat(self):
        """Server and installed client chat with a raw peer; the client quits."""
        # The installed server, as its start-menu link starts it.
        winetest.listen().close()
        self.server = winetest.start(installed("parlin2_server.exe"), cwd=installed(), env=WINE_ENV)
        winetest.wait_window(client_e2e.SERVER)
        winetest.wait_port()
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
        # The server is closed before the uninstall, as its running program
        # file could not be removed.
        winetest.driver("close", client_e2e.SERVER)
        self.assertEqual(winetest.stop(self.server, 60), 0)
        files = tree(installed())
        self.assertTrue({"preferences.prefs", "start.prefs"} <= files, files)
        self.assertEqual(len([f for f in files if f.startswith("History/Verlauf_") and f.endswith(".his")]), 1,
                         files)

    def assert_texts_whole(self, window, fonts, what):
        cut = winetest.driver("cut", window, *["%d:%s" % item for item in fonts.items()])
        self.assertEqual(cut, "", what + ": texts cut off (id, needed w h, room w h, text)")

    def test_german_wizard_and_uninstaller_show_every_text_whole(self):
        """The wizard of the chat's setup program page by page, then the
        uninstall window with the login window that an ordinary user gets:
        every text fits its control (measured in the control's font), the
        package's pictures show, and each view is kept as a screenshot."""
        self.assertTrue(os.path.isfile(SETUP), "the build makes " + SETUP)
        setup = run_wine(SETUP, cwd=self.scratch, wait=False)
        self.uninstaller = setup  # ended by tearDown if the test fails
        winetest.wait_window(WIZARD, 30000)
        pages = [(WELCOME, None), (LICENCE, ACCEPT), (SETTINGS, None), (INFORMATION, None), (INSTALL_PAGE, None)]
        for number, (page, answer) in enumerate(pages, 1):
            winetest.wait_until(lambda: visible(WIZARD, page), 20, 0.1, "wizard page %d" % number)
            picture = shot(WIZARD, "chat-setup-page-%d" % number)
            self.assert_texts_whole(WIZARD, WIZARD_FONTS, "wizard page %d" % number)
            if page in (WELCOME, INSTALL_PAGE):
                # splash.bmp: the client's blue with its speech-bubble mark.
                self.assertEqual(pixel(picture, 5, 290), (0, 150, 230), "splash picture on page %d" % number)
            if page == SETTINGS:
                # header.ico: the client's program icon; the per-user folder.
                self.assertEqual(pixel(picture, 456, 14), (30, 90, 220), "header icon")
                self.assertEqual(winetest.driver("text", WIZARD, FOLDER_FIELD), install_dir())
            if answer:
                winetest.driver("click", WIZARD, answer)
                winetest.wait_until(lambda: winetest.driver("state", WIZARD, NEXT).split()[0] == "1", 10, 0.1,
                                    "Next enabled")
            if page != INSTALL_PAGE:
                winetest.driver("click", WIZARD, NEXT)
        winetest.driver("click", WIZARD, INSTALL)
        winetest.wait_until(lambda: visible(WIZARD, FINISH), 120, 0.2, "the install's end")
        shot(WIZARD, "chat-setup-page-5-installed")
        self.assert_texts_whole(WIZARD, WIZARD_FONTS, "install page after the install")
        winetest.driver("send", WIZARD, START_PROGRAM, BM_SETCHECK, 0, 0)
        winetest.driver("click", WIZARD, FINISH)
        self.assertEqual(winetest.stop(setup, 60), 0)
        self.assertTrue(os.path.isfile(installed("parlin2_server.exe")))

        # The uninstaller as an ordinary user of an install that needed the
        # administrator login: the login window over the uninstall window.
        with open(installed("uninstall.dat"), "rb") as f:
            record = f.read()
        with open(installed("uninstall.dat"), "wb") as f:
            f.write(record.replace(b"LoginAdmin = 0\r\n", b"LoginAdmin = 1\r\n"))
        shutil.copy(winetest.exe("plainuser_uninstall"), installed("plainuser_uninstall.exe"))
        plain = run_wine(installed("plainuser_uninstall.exe"), cwd=self.scratch, wait=False)
        self.uninstaller = plain
        winetest.wait_window(LOGIN_WINDOW, 30000)
        login = shot(LOGIN_WINDOW, "chat-uninstall-login")
        self.assert_texts_whole(LOGIN_WINDOW, LOGIN_FONTS, "login window")
        # The labels show on the frame that lies under them (control 11 at 20, 27, 90 x 15).
        self.assertTrue(any(sum(pixel(login, x, y)) < 300 for x in range(20, 110) for y in range(27, 42)),
                        "the user-name label is drawn")
        winetest.driver("close", LOGIN_WINDOW)
        winetest.driver("gone", LOGIN_WINDOW, 20000)
        winetest.driver("click", UNINSTALL_WINDOW, CANCEL)
        self.assertEqual(winetest.stop(plain, 60), 0)
        os.remove(installed("plainuser_uninstall.exe"))
        with open(installed("uninstall.dat"), "wb") as f:
            f.write(record)

        self.uninstall(delete_all=True, look=True)
        winetest.wait_until(lambda: not os.path.exists(installed()), 30, 0.2, "the installation folder gone")
        self.assert_removed()

    def uninstall(self, delete_all, look=False):
        """Runs the installed uninstaller from outside its folder, as the
        uninstall entry does, and answers its window (with look: first its
        screenshot and the check of its texts)."""
        self.uninstaller = run_wine(installed("uninstall.exe"), cwd=self.scratch, wait=False)
        winetest.wait_window(UNINSTALL_WINDOW, 30000)
        if look:
            shot(UNINSTALL_WINDOW, "chat-uninstall-window")
            self.assert_texts_whole(UNINSTALL_WINDOW, UNINSTALL_FONTS, "uninstall window")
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
