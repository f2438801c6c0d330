"""End-to-end tests of the chat server: the real x86_64 program in its window
under Wine, with raw TCP peers from the test speaking the chat protocol."""
import socket
import struct
import time
import unittest

import winetest
from winetest import ChatPeer

TITLE = "Korvane Parlin v2.0 - Chat Server"
STATUS_ID = 100
CREDIT_ID = 101
SUB = "\x7f"  # space substitute
STATUS_TEXTS = ["Server l\xe4uft.", "Server l\xe4uft..", "Server l\xe4uft...", "Server l\xe4uft"]
PORT_ERROR = ("Das Netzwerk kann nicht initialisiert werden oder es kann auf diesem Rechner kein "
              "Server am Port 6571 eingerichtet werden!\n\xdcberpr\xfcfen Sie die angeschlossenen "
              "Ger\xe4te bzw. \xfcberpr\xfcfen Sie, ob dieser Port noch frei ist!")


def encode(text):
    return text.encode(winetest.ENCODING) if isinstance(text, str) else text


def information_head():
    """What the server reports about this machine: the first IPv4 address of
    its host name, the computer name as Windows gives it (capitals, at most 15)."""
    host = socket.gethostname()
    try:
        ip = socket.gethostbyname(host)
    except OSError:
        ip = "127.0.0.1"
    name = host.split(".")[0][:15].upper()
    return "\\information %s %s 6571 Verbunden " % (ip, name)


class Server:
    """One server process and its peers."""

    def __init__(self):
        self.proc = winetest.start_chat_server(TITLE)
        self.peers = []

    def peer(self):
        p = ChatPeer()
        self.peers.append(p)
        return p

    def join(self, wire_nickname, earlier=()):
        """A new peer registers; checks its \\information and the \\connected of
        every earlier peer (given in join order with their nicknames)."""
        p = self.peer()
        p.send("\\connect " + wire_nickname)
        names = "".join(n + " " for _, n in earlier) + wire_nickname + " "
        expected = encode(information_head() + names)
        got = p.recv_exact(expected)
        assert got == expected, (got, expected)
        for other, _ in earlier:
            notice = encode("\\connected " + wire_nickname)
            got = other.recv_exact(notice)
            assert got == notice, (got, notice)
        return p

    def close_window(self):
        winetest.driver("close", TITLE)
        return winetest.stop(self.proc)

    def end(self):
        for p in self.peers:
            p.close()
        if self.proc.poll() is None:
            winetest.driver("close", TITLE, check=False)
            winetest.stop(self.proc)
        self.proc.stdout.close()


class ServerTest(unittest.TestCase):
    def setUp(self):
        self.server = Server()
        self.addCleanup(self.server.end)

    def assertNothing(self, *peers):
        for p in peers:
            self.assertTrue(p.recv_nothing(0.3), "unexpected bytes")

    def test_joins_get_information_and_earlier_users_get_connected(self):
        s = self.server
        a = s.join("Anna" + SUB + "Lena")
        self.assertNothing(a)  # the first user gets no \connected
        b = s.join("Bob", [(a, "Anna" + SUB + "Lena")])
        c = s.join("Bob", [(a, "Anna" + SUB + "Lena"), (b, "Bob")])  # duplicates are fine
        # A repeated \connect is ignored; the first nickname stays.
        b.send("\\connect Other")
        self.assertNothing(a, b, c)
        s.join("Kai", [(a, "Anna" + SUB + "Lena"), (b, "Bob"), (c, "Bob")])

    def test_messages_reach_every_other_user_byte_for_byte(self):
        s = self.server
        a = s.join("Anna" + SUB + "Lena")
        b = s.join("Bob", [(a, "Anna" + SUB + "Lena")])
        c = s.join("Eve", [(a, "Anna" + SUB + "Lena"), (b, "Bob")])
        stranger = s.peer()  # never registers
        relayed = [
            (a, "\\message Anna Lena" + SUB + "Hallo\r\nzweite Zeile \xe4\xf6\xfc\xdf"),
            (b, "\\message Bob" + SUB + "mit" + SUB + "zweitem Trenner"),
            (c, "\\message Eve"),
        ]
        for sender, text in relayed:
            sender.send(text)
            for other in (a, b, c):
                if other is not sender:
                    self.assertEqual(other.recv_exact(text), encode(text))
        self.assertNothing(a, b, c, stranger)

        # Not the sender's own nickname, or never registered: reaches nobody.
        dropped = [
            (b, "\\message Anna Lena" + SUB + "gespooft"),
            (b, "\\message bob" + SUB + "Gross/klein"),
            (a, "\\message Anna" + SUB + "Lena" + SUB + "Trenner statt Leerzeichen"),
            (stranger, "\\message Bob" + SUB + "nicht angemeldet"),
        ]
        for sender, text in dropped:
            sender.send(text)
            self.assertNothing(a, b, c, stranger)

        # A byte 0 ends the message; the rest is not sent on.
        a.send(b"\\message Anna Lena\x7fvor\x00nach")
        for other in (b, c):
            self.assertEqual(other.recv_exact(b"\\message Anna Lena\x7fvor"), b"\\message Anna Lena\x7fvor")
        self.assertNothing(a, b, c)

        # 5000 bytes: the first 4096 go on as one message, the other 904 are no command.
        big = b"\\message Bob\x7f" + b"x" * (5000 - 13)
        b.send(big)
        for other in (a, c):
            self.assertEqual(other.recv_bytes(4096), big[:4096])
        self.assertNothing(a, b, c)

    def test_departures_are_announced_to_the_rest(self):
        s = self.server
        a = s.join("A")
        b = s.join("B", [(a, "A")])
        c = s.join("C" + SUB + "D", [(a, "A"), (b, "B")])
        d = s.join("E", [(a, "A"), (b, "B"), (c, "C" + SUB + "D")])
        stranger = s.peer()

        stranger.close()  # never registered: nobody hears of it
        self.assertNothing(a, b, c, d)

        b.close()
        for p in (a, c, d):
            self.assertEqual(p.recv_exact("\\disconnected B"), b"\\disconnected B")

        # A connection reset counts as closed as well.
        c.sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        c.close()
        for p in (a, d):
            self.assertEqual(p.recv_exact("\\disconnected C\x7fD"), b"\\disconnected C\x7fD")
        self.assertNothing(a, d)

        # The lists are right afterwards: a newcomer sees A and E.
        s.join("F", [(a, "A"), (d, "E")])

    def test_closing_the_window_tells_every_user_and_closes_every_connection(self):
        s = self.server
        a = s.join("A")
        b = s.join("B", [(a, "A")])
        stranger = s.peer()
        c = s.join("C", [(a, "A"), (b, "B")])
        self.assertEqual(s.close_window(), 0)
        for p in (a, b, c):
            self.assertEqual(p.recv_bytes(100), b"\\serveroffline")  # then the end of the stream
        self.assertEqual(stranger.recv_bytes(100), b"")

    def test_closing_with_nobody_registered_sends_nothing(self):
        stranger = self.server.peer()
        self.assertEqual(self.server.close_window(), 0)
        self.assertEqual(stranger.recv_bytes(100), b"")

    def test_window_texts_and_status_animation(self):
        self.assertEqual(winetest.driver("text", TITLE, 0), TITLE)
        self.assertTrue(winetest.driver("text", TITLE, CREDIT_ID))
        readings = []  # (start, end, text) of every reading

        def all_four_seen():
            start = time.monotonic()
            text = winetest.driver("text", TITLE, STATUS_ID)
            self.assertIn(text, STATUS_TEXTS)
            readings.append((start, time.monotonic(), text))
            return len({t for _, _, t in readings}) == 4

        winetest.wait_until(all_four_seen, timeout=60, step=0.1, what="the four status texts")
        # Two readings that differ, taken within less than one step (500 ms)
        # from the start of the first to the end of the second, show the next
        # text of the cycle.
        for (start, _, old), (_, end, new) in zip(readings, readings[1:]):
            if new != old and end - start < 0.45:
                self.assertEqual(STATUS_TEXTS.index(new), (STATUS_TEXTS.index(old) + 1) % 4, readings)

    def test_bad_input_does_not_disturb_the_server(self):
        s = self.server
        a = s.join("A")
        idle = [s.peer() for _ in range(300)]  # connect, never register
        noisy = s.peer()
        for junk in (b"hallo", b"\x00\x00\x00", b"\\connected X", b"\\serveroffline", b" \\connect Y",
                     b"\\message A\x7fvor dem connect", b"\xff" * 6000):
            noisy.send(junk)
        resetters = [s.peer() for _ in range(20)]
        for p in resetters:
            p.send(b"\\message A\x7fx")
            p.sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            p.close()
        self.assertNothing(a)
        b = s.join("B", [(a, "A")])
        a.send("\\message A" + SUB + "noch da")
        self.assertEqual(b.recv_exact("\\message A" + SUB + "noch da"), encode("\\message A" + SUB + "noch da"))
        for p in idle[:150]:
            p.close()
        b.send("\\message B" + SUB + "auch")
        self.assertEqual(a.recv_exact("\\message B" + SUB + "auch"), encode("\\message B" + SUB + "auch"))
        self.assertNothing(a, b)
        self.assertEqual(s.close_window(), 0)
        self.assertEqual(a.recv_bytes(100), b"\\serveroffline")
        for p in idle[150:] + [noisy]:
            self.assertEqual(p.recv_bytes(100), b"")


class PortInUseTest(unittest.TestCase):
    def test_port_in_use_shows_the_error_and_ends_without_window(self):
        holder = winetest.listen()
        self.addCleanup(holder.close)
        proc = winetest.start("parlin2_server")
        self.addCleanup(proc.stdout.close)
        self.addCleanup(lambda: proc.poll() is None and winetest.kill(proc))
        winetest.wait_until(lambda: winetest.windows("Fehler!"), timeout=30, what="the error box")
        self.assertEqual(winetest.windows(TITLE), [])  # no server window on this path
        self.assertEqual(winetest.answer_message_box("Fehler!"), PORT_ERROR)
        self.assertEqual(winetest.stop(proc), 0)


if __name__ == "__main__":
    unittest.main()
