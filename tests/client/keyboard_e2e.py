"""The chat client driven by the keyboard as a user drives it: real key
presses and mouse clicks through the X server (xdotool) into the client under
Wine. Where the keyboard focus is, is read from outside (the test driver's
"focus"), and typed text from the fields it lands in."""
# ctest time-out: 600
import subprocess
import unittest

import winetest
from client_e2e import CONNECTION, OPTIONS, WAIT_MS, ClientTestCase, box, cid, driver

NOT_CONNECTED = "Es besteht derzeit keine Verbindung zu einem laufenden Server!"


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True, timeout=30)


def keys(*names):
    """Key presses, each a combination such as "ctrl+s" or "shift+Tab"."""
    xdotool("key", "--clearmodifiers", "--delay", "80", *names)


def type_text(text):
    xdotool("type", "--clearmodifiers", "--delay", "80", text)


def click_into(target, control):
    """A left mouse click in the middle of a control, as the user makes it."""
    x, y, w, h = map(int, driver("rect", target, cid(control)).split())
    xdotool("mousemove", str(x + w // 2), str(y + h // 2), "click", "1")


def focused(target):
    """Number of the control of a window that has the keyboard focus (-1: the
    window itself; None: the focus lies outside it)."""
    code, text = driver("focus", target, check=False)
    if code != 0:
        return None
    first = int(text.split()[0])
    return first - 1000 if first else -1


def wait_focus(target, control, what):
    winetest.wait_until(lambda: focused(target) == control, WAIT_MS / 1000, 0.1,
                        "%s: the focus on control %d (it is on %s)" % (what, control, focused(target)))


def wait_text(client, control, text, target=None):
    winetest.wait_until(lambda: client.text(control, target) == text, WAIT_MS / 1000, 0.1,
                        "%r in control %d (it holds %r)" % (text, control, client.text(control, target)))


class KeyboardTest(ClientTestCase):
    def start_client(self):
        a = self.client("a").start()
        click_into(a.handle, 3)
        wait_focus(a.handle, 3, "clicked into the input field")
        return a

    def test_the_focus_returns_to_its_control_after_a_box_or_another_window(self):
        a = self.start_client()
        type_text("a")
        wait_text(a, 3, "a")
        # Offline, Control+S reports that there is no connection.
        keys("ctrl+s")
        self.assertEqual(box("Fehler!"), NOT_CONNECTED)
        wait_focus(a.handle, 3, "after the box")
        type_text("bc")
        wait_text(a, 3, "abc")
        keys("ctrl+s")
        self.assertEqual(box("Fehler!"), NOT_CONNECTED)

        # Another window of the client takes the activation and gives it
        # back: the focus is again on the button that opened it.
        a.click(8)
        winetest.wait_window(OPTIONS)
        driver("close", OPTIONS)
        driver("gone", OPTIONS, WAIT_MS)
        wait_focus(a.handle, 8, "after the options window")
        self.assertEqual(a.quit(), 0)

    def test_tab_and_shift_tab_move_the_focus_also_out_of_the_rich_text_fields(self):
        a = self.start_client()
        type_text("ab")
        wait_text(a, 3, "ab")
        # (key, the control that has the focus afterwards): out of the input
        # field to the online list ("Senden" was still disabled), back over
        # "Senden" (enabled when the input field lost the focus) and the chat
        # output to the last sidebar button ("Beenden"), and forward again.
        steps = [("Tab", 6), ("shift+Tab", 5), ("shift+Tab", 3), ("shift+Tab", 2), ("shift+Tab", 11),
                 ("Tab", 2), ("Tab", 3)]
        for key, control in steps:
            keys(key)
            wait_focus(a.handle, control, key)
        type_text("cd")
        wait_text(a, 3, "abcd")  # no tab went into the field
        self.assertEqual(a.text(2), "")

        # The connection window's value lines are a rich-text field as well.
        a.open_connection_window()
        click_into(CONNECTION, 21)
        wait_focus(CONNECTION, 21, "clicked into the value lines")
        keys("Tab")
        wait_focus(CONNECTION, 19, "Tab in the value lines")
        keys("shift+Tab")
        wait_focus(CONNECTION, 21, "Shift+Tab back")
        keys("shift+Tab")
        wait_focus(CONNECTION, 18, "Shift+Tab out of the value lines")
        driver("close", CONNECTION)
        driver("gone", CONNECTION, WAIT_MS)
        self.assertEqual(a.quit(), 0)

    def test_control_s_sends_only_without_shift_and_alt(self):
        a = self.start_client()
        type_text("a")
        wait_text(a, 3, "a")
        # Control+Shift+S and Control+Alt+S (AltGr) are other keys: no box.
        # The letter typed after each shows that the key was handled first.
        for combination in ("ctrl+shift+s", "ctrl+alt+s"):
            keys(combination)
            type_text("x")
        wait_text(a, 3, "axx")
        self.assertEqual(winetest.windows("Fehler!"), [])
        keys("ctrl+s")
        self.assertEqual(box("Fehler!"), NOT_CONNECTED)
        self.assertEqual(a.quit(), 0)


if __name__ == "__main__":
    unittest.main()
