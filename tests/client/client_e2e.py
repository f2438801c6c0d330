"""End-to-end tests of the chat client: the real server and real client
processes under Wine, each client in a working folder of its own, driven
through their windows by control number (control n has the ID 1000 + n)."""
# All of it takes some 5 minutes, up to 12 on a busy machine:
# ctest time-out: 1200
import getpass
import os
import re
import shutil
import struct
import subprocess
import tempfile
import time
import unittest

import winetest

CHAT = "Korvane Parlin v2.0 - Client"
CONNECTION = "Korvane Parlin v2.0 - Verbindung"
OPTIONS = "Korvane Parlin v2.0 - Optionen"
READER = "Korvane Parlin v2.0 - Verlaufsdatei lesen"
PROMPT = "Korvane Parlin v2.0 - Kennwort"
SERVER = "Korvane Parlin v2.0 - Chat Server"
WAIT_MS = 20000

IDOK, IDYES, IDNO = 1, 6, 7
WM_SETFOCUS = 0x0007
WM_COMMAND = 0x0111
CB_SETCURSEL = 0x014E
LVM_GETITEMCOUNT = 0x1004
IPM_CLEARADDRESS = 0x0464
IPM_SETADDRESS = 0x0465
OPEN_FILE_NAMES = (0x047C, 0x0480)  # file name box of the open-file dialog (combo box, edit)
INPUT_FIELD_ID = 100     # the input dialog's text field

SOUND_FAILED = ("Die Soundinitialisierung ist fehlgeschlagen. Sie k\xf6nnen also keine Soundeffekte "
                "verwenden!")
CONNECTED = ("Der Server wurde gefunden. Eine Verbindung wurde mit ihm hergestellt. Ab nun befinden Sie "
             "sich im Chatroom des Servers.")
NOT_FOUND = ("Der von Ihnen gew\xfcnschte Server kann nicht gefunden werden. \xdcberpr\xfcfen Sie Ihre "
             "Angaben bez\xfcglich IP-Nummer bzw. Computername des laufenden Servers.")
MARK = b"\x8b".decode(winetest.ENCODING)  # the history field mark as the driver reads it
SERVER_GONE = "Der Server ist nicht mehr verf\xfcgbar. Versuchen Sie sp\xe4ter erneut eine Verbindung aufzubauen!"

RED, YELLOW, BLUE, GREEN = (255, 0, 0), (255, 255, 0), (0, 100, 255), (0, 255, 0)
PINK, LIGHT_GREEN, WHITE = (204, 77, 127), (106, 246, 149), (255, 255, 255)


def cid(control):
    return 1000 + control


def driver(*args, **kw):
    return winetest.driver(*args, **kw)


def box_text_ready(title):
    code, text = winetest.driver("text", title, 0xFFFF, check=False)
    return code == 0 and text != ""


def box(title, button=IDOK, timeout_ms=WAIT_MS):
    """Answers a message box with button once its text is there; returns the
    text when the box has gone."""
    # A box is found by its title as soon as it exists; its text comes a moment later.
    winetest.wait_until(lambda: box_text_ready(title), timeout_ms / 1000, 0.1, "message box " + title)
    count = len(winetest.windows(title))
    text = winetest.answer_message_box(title, timeout_ms, button)
    if text is None:
        raise AssertionError("no message box " + title)
    winetest.wait_until(lambda: len(winetest.windows(title)) < count, timeout_ms / 1000, 0.1, title + " gone")
    return text


def screen_colours(x, y, w, h):
    """The set of (r, g, b) colours on the screen in that rectangle."""
    shot = subprocess.run(["import", "-display", os.environ["DISPLAY"], "-window", "root", "-depth", "8", "ppm:-"],
                          check=True, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=60).stdout
    # Binary PPM: "P6", width, height, maximum, each followed by one white-space byte.
    fields, pos = [], 0
    while len(fields) < 4:
        while shot[pos:pos + 1].isspace():
            pos += 1
        end = pos
        while not shot[end:end + 1].isspace():
            end += 1
        fields.append(shot[pos:end])
        pos = end
    width = int(fields[1])
    pixels = shot[pos + 1:]
    colours = set()
    for row in range(y, y + h):
        line = pixels[(row * width + x) * 3:(row * width + x + w) * 3]
        colours.update(tuple(line[i:i + 3]) for i in range(0, len(line), 3))
    return colours


def choose_file(title, name):
    """Types a file name into the open-file dialog and opens it."""
    for control in OPEN_FILE_NAMES:
        if winetest.driver("settext", title, control, name, check=False)[0] == 0:
            break
    else:
        raise AssertionError("no file name box in the open-file dialog")
    driver("post", title, 0, WM_COMMAND, IDOK, 0)


def pack_entries(path):
    """(unpacked size, stored size) of each entry of a pack file."""
    with open(path, "rb") as f:
        data = f.read()
    out, pos = [], 0
    while pos + 8 <= len(data):
        unpacked, stored = struct.unpack_from("<II", data, pos)
        out.append((unpacked, stored))
        pos += 8 + stored
    assert pos == len(data), (path, pos, len(data))
    return out


class Client:
    """One client process in its own working folder, and its chat window."""

    def __init__(self, folder, history=True):
        self.folder = folder
        self.program = "parlin2_client"  # or the full path of an installed copy
        if history:
            os.makedirs(os.path.join(folder, "History"), exist_ok=True)
        self.proc = None
        self.env = None  # extra environment of the client process
        self.handle = None
        self.sound_failed = None
        self.welcome = None

    def start(self, expect_chat=True):
        """Starts the client and answers the start-up boxes (no sound service,
        the welcome box with "No") until the chat window, or with
        expect_chat=False the password prompt, is there."""
        first_start = not os.path.exists(os.path.join(self.folder, "start.prefs"))
        before = set(winetest.windows(CHAT))
        if self.proc:
            self.proc.stdout.close()
        self.proc = winetest.start(self.program, cwd=self.folder, env=self.env)
        self.welcome = None
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            if winetest.windows("Fehler!"):
                text = box("Fehler!")
                if text != SOUND_FAILED:
                    winetest.screenshot(os.path.join(self.folder, "unexpected-error.png"))
                    raise AssertionError("unexpected error box: " + text)
                self.sound_failed = True
            if winetest.windows("Herzlich Willkommen!"):
                self.welcome = box("Herzlich Willkommen!", IDNO)
            if not expect_chat:
                if winetest.windows(PROMPT):
                    return self
            else:
                new = set(winetest.windows(CHAT)) - before
                # On a first start the welcome box follows the chat window.
                if new and (self.welcome is not None or not first_start):
                    self.handle = new.pop()
                    return self
            if self.proc.poll() is not None:
                raise AssertionError("the client ended with %s" % self.proc.returncode)
            time.sleep(0.1)
        raise AssertionError("the client's window did not come")

    def text(self, control, target=None):
        return driver("text", target or self.handle, cid(control))

    def status(self):
        """Text of the chat window's status bar (its ID is 999, not a control number)."""
        return driver("text", self.handle, 999).lstrip("\t")  # a tab centres it

    def click(self, control, target=None):
        driver("click", target or self.handle, cid(control))

    def settext(self, control, text, target=None):
        driver("settext", target or self.handle, cid(control), text)

    def send(self, control, msg, wp=0, lp=0, target=None):
        return driver("send", target or self.handle, cid(control), msg, wp, lp)

    def focus(self, control, target=None):
        """Gives a field the focus, which the client sees as a control event."""
        self.send(control, WM_SETFOCUS, 0, 0, target)

    def enabled(self, control, target=None):
        return driver("state", target or self.handle, cid(control)).split()[0] == "1"

    def online_count(self):
        return int(self.send(6, LVM_GETITEMCOUNT).strip())

    def output(self):
        return self.text(2).replace("\r\n", "\n").replace("\r", "\n")

    def wait_output(self, needle, timeout=20):
        winetest.wait_until(lambda: needle in self.output(), timeout, 0.2, "chat output: " + needle)

    def set_nickname(self, nick):
        self.click(8)
        winetest.wait_window(OPTIONS)
        self.settext(30, nick, OPTIONS)
        self.click(32, OPTIONS)
        driver("gone", OPTIONS, WAIT_MS)

    def open_connection_window(self):
        self.click(9)
        winetest.wait_window(CONNECTION)

    def change_server_by_ip(self, a, b, c, d):
        self.open_connection_window()
        self.settext(18, "", CONNECTION)
        self.send(16, IPM_SETADDRESS, 0, (a << 24) | (b << 16) | (c << 8) | d, CONNECTION)
        self.press_change()

    def change_server_by_name(self, name):
        self.open_connection_window()
        self.send(16, IPM_CLEARADDRESS, 0, 0, CONNECTION)
        self.settext(18, name, CONNECTION)
        self.press_change()

    def press_change(self):
        """Presses '\xc4ndern' once the connection window has enabled it."""
        self.focus(18, CONNECTION)
        winetest.wait_until(lambda: self.enabled(14, CONNECTION), 10, 0.1, "'\xc4ndern' enabled")
        self.click(14, CONNECTION)

    def say(self, text):
        self.settext(3, text)
        self.focus(3)
        winetest.wait_until(lambda: self.enabled(5), 10, 0.1, "'Senden' enabled")
        self.click(5)

    def output_colours(self):
        """Colours shown in the chat output (the window must be on top)."""
        x, y, w, h = map(int, driver("rect", self.handle, cid(2)).split())
        return screen_colours(x, y, w, h)

    def quit(self):
        self.click(11)
        return winetest.stop(self.proc, 60)

    def kill(self):
        if self.proc and self.proc.poll() is None:
            winetest.kill(self.proc)
        if self.proc:
            self.proc.stdout.close()


def hhmm_line(prefix):
    return re.compile(re.escape(prefix) + r"\[\d\d:\d\d Uhr\]:")


class ClientTestCase(unittest.TestCase):
    def setUp(self):
        self.scratch = winetest.scratch_dir("client_e2e_" + self._testMethodName)
        self.clients = []
        self.server = None
        # Cleanups run last first: the programs end after the test's own
        # sockets are closed, so the server's side of every connection ends
        # without waiting on the chat port.
        self.addCleanup(self.end_programs)

    def end_programs(self):
        for c in self.clients:
            c.kill()
        if self.server and self.server.poll() is None:
            winetest.kill(self.server)
        if self.server:
            self.server.stdout.close()

    def client(self, name, history=True):
        c = Client(os.path.join(self.scratch, name), history)
        os.makedirs(c.folder, exist_ok=True)
        self.clients.append(c)
        return c

    def start_server(self):
        self.server = winetest.start_chat_server(SERVER)

    def connect(self, client, how):
        how(client)
        self.assertEqual(box("Hinweis!"), CONNECTED)


class FirstStartTest(ClientTestCase):
    def test_first_start_greets_uses_the_login_name_and_writes_the_files_at_exit(self):
        a = self.client("a").start()
        self.assertIsNotNone(a.welcome, "no welcome box on the first start")
        self.assertIn("Herzlich Willkommen bei 'Korvane Parlin 2'!", a.welcome)
        self.assertEqual(a.status(), "Zurzeit sind Sie Offline")
        self.assertEqual(a.online_count(), 1)  # "[Keiner Online]"
        a.click(8)
        winetest.wait_window(OPTIONS)
        login = getpass.getuser().split(" ")[0]
        self.assertEqual(a.text(30, OPTIONS).lower(), login.lower())
        driver("close", OPTIONS)
        driver("gone", OPTIONS, WAIT_MS)
        self.assertFalse(os.path.exists(os.path.join(a.folder, "start.prefs")))
        self.assertEqual(a.quit(), 0)

        with open(os.path.join(a.folder, "start.prefs"), "rb") as f:
            self.assertEqual(f.read(), b"FirstStart = 0\r\n")
        self.assertEqual([u for u, _ in pack_entries(os.path.join(a.folder, "preferences.prefs"))], [512])
        self.assertFalse(os.path.exists(os.path.join(a.folder, "preferences.prefspak")))

        # The next start neither greets nor asks.
        a.start()
        self.assertIsNone(a.welcome)
        self.assertEqual(a.quit(), 0)


class ChatTest(ClientTestCase):
    def test_two_clients_chat_through_the_server(self):
        self.start_server()
        anna = self.client("anna").start()
        anna.set_nickname("Anna Lena")
        bob = self.client("bob").start()
        bob.set_nickname("Bob")

        # Anna joins by IP number; the connection window shows what the server reports.
        self.connect(anna, lambda c: c.change_server_by_ip(127, 0, 0, 1))
        anna.wait_output("Hallo Anna Lena! Sie sind dem Chatroom beigetreten.")
        self.assertEqual(anna.online_count(), 1)
        self.assertEqual(anna.status(), "Sie sind Online")
        values = anna.text(21, CONNECTION).replace("\r\n", "\n").replace("\r", "\n").split("\n")
        self.assertEqual(values[4:8], ["Port:", " 6571", "Status:", " Verbunden"])
        driver("close", CONNECTION)
        driver("gone", CONNECTION, WAIT_MS)

        # Bob joins by computer name; Anna hears of it.
        self.connect(bob, lambda c: c.change_server_by_name("localhost"))
        bob.wait_output("Hallo Bob! Sie sind dem Chatroom beigetreten.")
        winetest.wait_until(lambda: bob.online_count() == 2, 20, 0.2, "two users in Bob's list")
        anna.wait_output("Bob ist dem Chatroom beigetreten.")
        self.assertEqual(anna.online_count(), 2)
        driver("close", CONNECTION)
        driver("gone", CONNECTION, WAIT_MS)

        # A chat in both directions, with a line break and quotes.
        bob.say("Hallo \"Anna\"\r\nzweite Zeile")
        bob.wait_output("  zweite Zeile")
        anna.wait_output("  zweite Zeile")
        anna.say("Hallo Bob")
        bob.wait_output("  Hallo Bob")
        self.assertEqual(anna.text(3), "")

        out_anna, out_bob = anna.output(), bob.output()
        self.assertRegex(out_anna, hhmm_line("Bob schrieb ").pattern + "\n  Hallo \"Anna\"\n  zweite Zeile\n")
        self.assertRegex(out_anna, hhmm_line("Sie schrieben ").pattern + "\n  Hallo Bob")
        self.assertRegex(out_bob, hhmm_line("Sie schrieben ").pattern + "\n  Hallo \"Anna\"\n  zweite Zeile\n")
        self.assertRegex(out_bob, hhmm_line("Anna Lena schrieb ").pattern + "\n  Hallo Bob")

        # The lines carry their colours.
        shots = os.path.join(winetest.BUILD, "test-screenshots")
        os.makedirs(shots, exist_ok=True)
        # A third user comes and goes; both clients show it.
        eve = winetest.ChatPeer()
        eve.send("\\connect Eve\x7fMaria")
        for c in (anna, bob):
            c.wait_output("Eve Maria ist dem Chatroom beigetreten.")
        winetest.wait_until(lambda: anna.online_count() == 3, 20, 0.2, "three users in Anna's list")
        eve.close()
        for c in (anna, bob):
            c.wait_output("Eve Maria hat den Chatroom verlassen.")
        winetest.wait_until(lambda: anna.online_count() == 2, 20, 0.2, "two users in Anna's list")

        # The lines carry their colours. Bob's window, opened last, lies on top.
        def colours_shown():
            colours = bob.output_colours()
            return all(c in colours for c in (LIGHT_GREEN, PINK, WHITE, RED, YELLOW, BLUE, GREEN))
        try:
            winetest.wait_until(colours_shown, 20, 0.5, "the colours of Bob's chat output")
        finally:
            winetest.screenshot(os.path.join(shots, "client-chat-in-progress.png"))

        # Idle, the client keeps no processor busy: under 5 % of one core over 5 s.
        before = winetest.cpu_seconds(anna.proc)
        time.sleep(5)
        idle = winetest.cpu_seconds(anna.proc) - before
        print("client CPU while idle: %.2f s in 5 s" % idle)
        self.assertLess(idle, 0.25, "the idle client used %.2f s of CPU in 5 s" % idle)

        # The server stops: both clients go offline with the warning.
        driver("close", SERVER)
        for _ in range(2):
            self.assertEqual(box("Warnung"), SERVER_GONE)
        self.assertEqual(winetest.stop(self.server), 0)
        for c in (anna, bob):
            c.wait_output("\n\nServer nicht gefunden!\n")
            self.assertEqual(c.status(), "Sie sind Offline")
            self.assertEqual(c.online_count(), 1)

        # Anna's transcript, read back in the reader, then deleted.
        files = os.listdir(os.path.join(anna.folder, "History"))
        self.assertEqual(len(files), 1, files)
        self.assertRegex(files[0], r"^Verlauf_\d\d-\d\d-\d\d_\d\d-\d\d-\d\d\.his$")
        self.assertEqual(len(pack_entries(os.path.join(anna.folder, "History", files[0]))), 1)
        anna.click(7)
        winetest.wait_window("Verlaufs-Datei w\xe4hlen...")
        choose_file("Verlaufs-Datei w\xe4hlen...", files[0])
        try:
            winetest.wait_window(READER)
        finally:
            winetest.screenshot(os.path.join(self.scratch, "reader.png"))
        transcript = anna.text(38, READER).replace("\r\n", "\n").replace("\r", "\n")
        self.assertIn(" " * 20 + "Korvane Parlin 2 - Verlauf\n" + "-" * 66 + "\n", transcript)
        self.assertRegex(transcript, r"Der Benutzer \"Bob\" tritt um \d\d:\d\d:\d\d Uhr dem Chatroom bei\.")
        self.assertRegex(transcript, r"\"Bob\" schreibt um \d\d:\d\d:\d\d Uhr:\n\"Hallo \"Anna\"\nzweite Zeile\"")
        self.assertRegex(transcript, r"Sie schreiben um \d\d:\d\d:\d\d Uhr:\n\"Hallo Bob\"")
        self.assertRegex(transcript, r"Sie verlassen den Chatroom um \d\d:\d\d:\d\d Uhr\.$")
        anna.click(40, READER)
        self.assertEqual(box("Hinweis!", IDYES),
                         "Sind Sie sicher, dass Sie die Verlaufsdatei \"%s\" wirklich l\xf6schen m\xf6chten?" % files[0])
        driver("gone", READER, WAIT_MS)
        self.assertEqual(os.listdir(os.path.join(anna.folder, "History")), [])
        self.assertEqual(len(os.listdir(os.path.join(bob.folder, "History"))), 1)

        for c in (anna, bob):
            self.assertEqual(c.quit(), 0)

    def test_unreachable_server_and_no_server_chosen(self):
        a = self.client("a").start()
        a.open_connection_window()
        a.click(19, CONNECTION)
        self.assertEqual(box("Fehler!"), "Sie haben noch gar keinen Server gew\xe4hlt!")
        driver("close", CONNECTION)
        driver("gone", CONNECTION, WAIT_MS)
        a.change_server_by_ip(127, 0, 0, 1)
        self.assertEqual(box("Fehler!"), NOT_FOUND)
        winetest.wait_window(CONNECTION)  # stays open
        self.assertEqual(a.status(), "Zurzeit sind Sie Offline")
        self.assertEqual(a.quit(), 0)


class ServerChangeTest(ClientTestCase):
    def test_changing_server_while_online_writes_the_history_keeps_the_old_connection_and_saves(self):
        self.start_server()
        anna = self.client("anna").start()
        anna.set_nickname("Anna")
        history = os.path.join(anna.folder, "History")
        prefs = os.path.join(anna.folder, "preferences.prefs")
        self.connect(anna, lambda c: c.change_server_by_ip(127, 0, 0, 1))
        anna.wait_output("Hallo Anna! Sie sind dem Chatroom beigetreten.")
        driver("close", CONNECTION)
        driver("gone", CONNECTION, WAIT_MS)
        eve = winetest.ChatPeer()
        self.addCleanup(eve.close)
        eve.send("\\connect Eve")
        self.assertEqual(eve.recv_bytes(4096, timeout=2).split(b" ")[5:], [b"Anna", b"Eve", b""])
        anna.wait_output("Eve ist dem Chatroom beigetreten.")
        self.assertEqual(os.listdir(history), [])
        os.remove(prefs)  # written by the options window; the change must write it again

        # The same server under another loopback address counts as another
        # one: the client goes offline and connects anew.
        self.connect(anna, lambda c: c.change_server_by_ip(127, 0, 0, 2))
        winetest.wait_until(lambda: anna.output().count("Hallo Anna! Sie sind dem Chatroom beigetreten.") == 2,
                            20, 0.2, "the second greeting")
        # Going offline wrote the first connection's history; the preferences
        # were saved at once, not only at the end.
        files = os.listdir(history)
        self.assertEqual(len(files), 1, files)
        self.assertEqual(len(pack_entries(os.path.join(history, files[0]))), 1)
        self.assertTrue(os.path.exists(prefs))
        self.assertEqual(anna.status(), "Sie sind Online")
        values = anna.text(21, CONNECTION).replace("\r\n", "\n").replace("\r", "\n").split("\n")
        self.assertEqual(values[6:8], ["Status:", " Verbunden"])
        driver("close", CONNECTION)
        driver("gone", CONNECTION, WAIT_MS)

        # The old connection stays open: Eve hears of the new one but of no
        # departure, and the server lists Anna twice.
        self.assertEqual(eve.recv_exact("\\connected Anna"), b"\\connected Anna")
        self.assertTrue(eve.recv_nothing(1.0))
        zed = winetest.ChatPeer()
        self.addCleanup(zed.close)
        zed.send("\\connect Zed")
        self.assertEqual(zed.recv_bytes(4096, timeout=2).split(b" ")[5:], [b"Anna", b"Eve", b"Anna", b"Zed", b""])

        # Quitting ends both connections and writes the second history.
        self.assertEqual(anna.quit(), 0)
        self.assertEqual(eve.recv_bytes(len(b"\\connected Zed\\disconnected Anna\\disconnected Anna"), 20),
                         b"\\connected Zed\\disconnected Anna\\disconnected Anna")
        self.assertEqual(len(os.listdir(history)), 2)


class FakeServer:
    """The test as the chat server: one listener on the chat port, one client."""

    def __init__(self):
        self.listener = winetest.listen()
        self.listener.settimeout(60)
        self.conn = None

    def accept(self):
        self.conn, _ = self.listener.accept()
        self.conn.settimeout(10)
        return self.conn.recv(4096)

    def send(self, data):
        self.conn.sendall(data)

    def close(self):
        for s in (self.conn, self.listener):
            if s:
                s.close()


class BadInputTest(ClientTestCase):
    def test_whatever_the_server_sends_is_taken_apart_by_the_rules(self):
        fake = FakeServer()
        self.addCleanup(fake.close)
        a = self.client("a").start()
        a.set_nickname("Anna Lena")
        a.change_server_by_ip(127, 0, 0, 1)
        self.assertEqual(fake.accept(), b"\\connect Anna\x7fLena")
        self.assertEqual(box("Hinweis!"), CONNECTED)
        driver("close", CONNECTION)

        def step(data, line, users=None):
            fake.send(data)
            a.wait_output(line)
            if users is not None:
                winetest.wait_until(lambda: a.online_count() == users, 20, 0.2, "%d users" % users)

        step(b"\\information 10.1.2.3 FAKE 6571 Verbunden Anna\x7fLena \"Q\" rest",
             "Hallo Anna Lena! Sie sind dem Chatroom beigetreten.", 2)
        # Two notices glued together read as one nickname.
        step(b"\\connected A\\connected B", "A\\connected ist dem Chatroom beigetreten.", 3)
        step(b"\\disconnected Nobody", "Nobody hat den Chatroom verlassen.", 3)
        # Longer than one receive (4096 bytes): the first part is shown, the
        # rest is handled on its own and ignored, command word and all.
        head = b"\\message Bob\x7f"
        fake.send(head + b"x" * (4096 - len(head)) + b" \\serveroffline")
        winetest.wait_until(lambda: a.output().count("x") == 4096 - len(head), 20, 0.2, "the whole first part")
        step(head + b"kurz", "  kurz")
        step(b"\\message Bob\x7fvor\x7fnach dem Trenner", "  vor")
        self.assertTrue(a.output().endswith("]:\n  vor"), a.output()[-60:])
        step(b"\\message Eve\x7fvor\x00nach der Null", "Eve schrieb [")
        self.assertTrue(a.output().endswith("]:\n  vor"), a.output()[-60:])
        step(b"\\message E\x8bve \"x\"\x7f\"Anf\xfchrung\" \x8b Marke", "E%sve \"x\" schrieb [" % MARK)
        step(b"\\disconnected \"Q\"", "\"Q\" hat den Chatroom verlassen.", 2)
        self.assertNotIn("nach dem Trenner", a.output())
        self.assertNotIn("nach der Null", a.output())
        self.assertNotIn("Server nicht gefunden!", a.output())  # the tail was ignored

        fake.send(b"\\serveroffline")
        self.assertEqual(box("Warnung"), SERVER_GONE)
        self.assertEqual(a.status(), "Sie sind Offline")
        files = os.listdir(os.path.join(a.folder, "History"))
        self.assertEqual(len(files), 1, files)

        # The transcript shows every entry, the field mark in the nickname
        # shifting the fields after it.
        a.click(7)
        choose_file("Verlaufs-Datei w\xe4hlen...", files[0])
        winetest.wait_window(READER)
        transcript = a.text(38, READER).replace("\r\n", "\n").replace("\r", "\n")
        self.assertIn('Der Benutzer "A\\connected" tritt um ', transcript)
        self.assertIn('Der Benutzer "Nobody" verl\xe4sst um ', transcript)
        self.assertRegex(transcript, r'"Bob" schreibt um \d\d:\d\d:\d\d Uhr:\n"vor"\n')
        self.assertIn('"E" schreibt um ve "x" Uhr:', transcript)
        driver("close", READER)
        self.assertEqual(a.quit(), 0)

    def test_without_a_history_folder_nothing_is_written(self):
        fake = FakeServer()
        self.addCleanup(fake.close)
        a = self.client("a", history=False).start()
        a.change_server_by_ip(127, 0, 0, 1)
        fake.accept()
        self.assertEqual(box("Hinweis!"), CONNECTED)
        driver("close", CONNECTION)
        fake.send(b"\\serveroffline")
        self.assertEqual(box("Warnung"), SERVER_GONE)
        self.assertEqual(a.quit(), 0)
        self.assertEqual(sorted(os.listdir(a.folder)), ["preferences.prefs", "start.prefs"])


class SettingsTest(ClientTestCase):
    def test_settings_survive_a_restart_and_connect_at_start(self):
        fake = FakeServer()
        self.addCleanup(fake.close)
        a = self.client("a").start()

        # The options window reports what cannot be taken over and stays open.
        a.click(8)
        winetest.wait_window(OPTIONS)
        a.settext(30, "", OPTIONS)
        a.click(32, OPTIONS)
        self.assertEqual(box("Fehler!"), "Geben Sie einen Nickname an!")
        a.settext(30, "Kai Uwe", OPTIONS)
        a.click(34, OPTIONS)  # "Passwort benutzen" without a password
        a.click(32, OPTIONS)
        self.assertEqual(box("Fehler!"), "Geben Sie erst ein Passwort ein!")
        winetest.wait_window(OPTIONS)
        a.click(34, OPTIONS)
        a.click(31, OPTIONS)  # connect at start
        a.click(32, OPTIONS)
        driver("gone", OPTIONS, WAIT_MS)

        a.change_server_by_ip(127, 0, 0, 1)
        self.assertEqual(fake.accept(), b"\\connect Kai\x7fUwe")
        self.assertEqual(box("Hinweis!"), CONNECTED)
        driver("close", CONNECTION)
        fake.send(b"\\information 10.1.2.3 FAKE 6571 Verbunden Kai\x7fUwe ")
        a.wait_output("Hallo Kai Uwe! Sie sind dem Chatroom beigetreten.")
        self.assertEqual(a.quit(), 0)

        # The next start connects by itself under the stored nickname and
        # shows the server data of the last connection.
        a.start()
        self.assertEqual(fake.accept(), b"\\connect Kai\x7fUwe")
        self.assertEqual(box("Hinweis!"), CONNECTED)
        self.assertEqual(a.status(), "Sie sind Online")
        a.open_connection_window()
        values = a.text(21, CONNECTION).replace("\r\n", "\n").replace("\r", "\n").split("\n")
        self.assertEqual(values, ["IP-Nummer:", " 10.1.2.3", "Computername:", " FAKE", "Port:", " 6571",
                                  "Status:", " Verbunden"])
        # The server it reported is the current one: nothing but a notice.
        a.send(16, IPM_CLEARADDRESS, 0, 0, CONNECTION)
        a.settext(18, "FAKE", CONNECTION)
        a.focus(18, CONNECTION)
        winetest.wait_until(lambda: a.enabled(14, CONNECTION), 10, 0.1, "'\xc4ndern' enabled")
        a.click(14, CONNECTION)
        self.assertEqual(box("Hinweis!"), "Dies ist bereits Ihr aktueller Server!")
        driver("close", CONNECTION)
        driver("gone", CONNECTION, WAIT_MS)

        a.say("eins")
        self.assertEqual(fake.conn.recv(4096), b"\\message Kai Uwe\x7feins")
        # Control+S while the input field has the focus sends as well.
        a.settext(3, "zwei")
        subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+s"], check=True, timeout=30)
        self.assertEqual(fake.conn.recv(4096), b"\\message Kai Uwe\x7fzwei")
        a.wait_output("  zwei")
        self.assertEqual(a.quit(), 0)


def start_sound_daemon(test):
    """A private sound daemon with a null sink; returns the environment that
    points a client at it. Skips the test where there is none."""
    if not shutil.which("pulseaudio"):
        test.skipTest("no pulseaudio")
    runtime = tempfile.mkdtemp(prefix="parlin-sound-")
    os.chmod(runtime, 0o700)
    env = {"XDG_RUNTIME_DIR": runtime}
    daemon = subprocess.Popen(["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                               "--disable-shm=yes", "-L", "module-native-protocol-unix",
                               "-L", "module-null-sink sink_name=nullsink", "-L", "module-always-sink"],
                              env=dict(os.environ, **env), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def stop():
        daemon.kill()
        daemon.wait()
        shutil.rmtree(runtime, ignore_errors=True)
    test.addCleanup(stop)
    winetest.wait_until(lambda: os.path.exists(os.path.join(runtime, "pulse", "native")), 30, 0.1, "sound daemon")
    return env


class SoundTest(ClientTestCase):
    def test_quitting_online_lets_the_offline_sound_play_to_its_end(self):
        env = start_sound_daemon(self)
        fake = FakeServer()
        self.addCleanup(fake.close)
        a = self.client("a")
        a.env = env
        a.start()
        self.assertIsNone(a.sound_failed)
        a.click(8)
        winetest.wait_window(OPTIONS)
        a.click(26, OPTIONS)  # "Sound an"
        winetest.wait_until(lambda: a.enabled(24, OPTIONS), 10, 0.1, "sound pattern list enabled")
        a.send(24, CB_SETCURSEL, 1, 0, OPTIONS)  # "Fun"
        a.click(32, OPTIONS)
        driver("gone", OPTIONS, WAIT_MS)
        a.change_server_by_ip(127, 0, 0, 1)
        fake.accept()
        self.assertEqual(box("Hinweis!"), CONNECTED)
        driver("close", CONNECTION)

        began = time.monotonic()
        self.assertEqual(a.quit(), 0)
        waited = time.monotonic() - began
        print("quitting with the offline sound of the pattern Fun took %.2f s" % waited)
        self.assertGreaterEqual(waited, 4.0)  # that sound lasts 4.75 s


class PasswordTest(ClientTestCase):
    def input_dialog(self, title, reply):
        winetest.wait_window(title)
        driver("settext", title, INPUT_FIELD_ID, reply)
        driver("click", title, IDOK)
        driver("gone", title, WAIT_MS)

    def test_password_prompt_wrong_password_recovery_and_ending(self):
        c = self.client("c").start()
        c.click(8)
        winetest.wait_window(OPTIONS)
        c.click(34, OPTIONS)  # "Passwort benutzen"
        winetest.wait_until(lambda: c.enabled(37, OPTIONS), 10, 0.1, "password fields enabled")
        c.settext(35, "neu", OPTIONS)
        c.settext(36, "anders", OPTIONS)
        c.click(37, OPTIONS)
        self.assertEqual(box("Fehler!"), "Das Passwort konnte nicht best\xe4tigt werden! Die Passw\xf6rter "
                                         "stimmen nicht \xfcberein.")
        self.assertEqual(c.text(36, OPTIONS), "")
        c.settext(35, "", OPTIONS)
        c.click(37, OPTIONS)
        self.assertEqual(box("Fehler!"), "Um es \xe4ndern zu k\xf6nnen, m\xfcssen Sie erst ein Passwort angeben!")
        c.settext(35, "geheim", OPTIONS)
        c.settext(36, "geheim", OPTIONS)
        c.click(37, OPTIONS)
        self.input_dialog('"Geheime Frage"', "Lieblingsfarbe?")
        self.input_dialog('"Geheime Antwort"', "Blau")
        self.assertEqual(box("Hinweis!"), "Das Passwort wurde erfolgreich ge\xe4ndert!")
        c.click(37, OPTIONS)
        self.assertEqual(box("Hinweis!"), "Dieses Passwort verwenden Sie bereits!")
        c.click(32, OPTIONS)
        driver("gone", OPTIONS, WAIT_MS)
        self.assertEqual(c.quit(), 0)

        # The prompt comes before the chat window.
        c.start(expect_chat=False)
        winetest.wait_window(PROMPT, 60000)
        self.assertEqual(winetest.windows(CHAT), [])
        c.settext(43, "falsch", PROMPT)
        c.click(42, PROMPT)
        self.assertEqual(box("Warnung"), "Das von Ihnen eingegebene Kennwort ist falsch!")
        c.click(41, PROMPT)
        self.assertEqual(box("Hinweis!"),
                         "Beantworten Sie Ihre \"Geheime Frage\". Klicken Sie auf 'OK', um fortzufahren.")
        self.input_dialog("Passwort vergessen", "bLAU")
        self.assertEqual(box("Hinweis!"), "Richtig! Ihr Kennwort lautet:\n\n\"geheim\"")
        c.settext(43, "geheim", PROMPT)
        c.click(42, PROMPT)
        driver("gone", PROMPT, WAIT_MS)
        winetest.wait_window(CHAT)
        c.handle = winetest.windows(CHAT)[0]
        self.assertEqual(c.quit(), 0)

        # A wrong secret answer ends the program, and so does the close box.
        c.start(expect_chat=False)
        winetest.wait_window(PROMPT, 60000)
        c.click(41, PROMPT)
        box("Hinweis!")
        self.input_dialog("Passwort vergessen", "Rot")
        self.assertEqual(box("Warnung"), "Diese Antwort ist falsch!")
        self.assertEqual(winetest.stop(c.proc, 60), 0)
        c.start(expect_chat=False)
        winetest.wait_window(PROMPT, 60000)
        driver("close", PROMPT)
        self.assertEqual(winetest.stop(c.proc, 60), 0)
        self.assertEqual(winetest.windows(CHAT), [])


if __name__ == "__main__":
    unittest.main()
