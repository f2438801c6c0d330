"""Helpers for end-to-end tests that run the programs of one Windows build
tree under Wine: the x86_64 build (win64) or the shipped i686 build (win32,
under the 32-bit Wine).

The tests run under scripts/test.sh, which provides DISPLAY (a private Xvfb)
and a private network namespace, so the chat port is free for each run.
Environment: PARLIN_BIN (the build's bin folder), PARLIN_BUILD (the build tree),
PARLIN_ARCH (the tree's processor, x86_64 or i686).
"""
import errno
import os
import signal
import socket
import subprocess
import time

BIN = os.environ.get("PARLIN_BIN", "")
BUILD = os.environ.get("PARLIN_BUILD", "")
HERE = os.path.dirname(os.path.abspath(__file__))
WINE_RUN = os.path.join(HERE, "wine-run.sh")
CHAT_PORT = 6571
ENCODING = "cp1252"
ARCH = os.environ.get("PARLIN_ARCH") or "x86_64"
# What the tree's programs see as their system folder and Program Files: a
# 32-bit program gets syswow64 and Program Files (x86), and the system
# programs there (reg.exe, regedit.exe, cmd.exe) work in its registry view
# (HKLM\Software through WOW6432Node).
SYSTEM_DIR = "syswow64" if ARCH == "i686" else "system32"
PROGRAM_FILES = "C:\\Program Files (x86)\\" if ARCH == "i686" else "C:\\Program Files\\"


def exe(name):
    """Full path of a program of the build."""
    return os.path.join(BIN, name if name.endswith(".exe") else name + ".exe")


def scratch_dir(name):
    """A fresh folder inside the build tree for one test's files."""
    path = os.path.join(BUILD, "test-scratch", name)
    subprocess.run(["rm", "-rf", path], check=True)
    os.makedirs(path)
    return path


def start(program, args=(), cwd=None, env=None):
    """Starts a program under Wine; returns the Popen (its exit status is the program's exit code)."""
    full_env = dict(os.environ)
    if env:
        full_env.update(env)
    return subprocess.Popen([WINE_RUN, exe(program), *args], cwd=cwd, env=full_env,
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)


def driver(*args, timeout=60, check=True):
    """Runs windriver.exe with args; returns its stdout decoded as Windows-1252 text.
    With check=False returns (exit code, text). The driver itself never exits
    with 1; Wine does when now and then it does not start a program at all,
    without a word on stderr: then the driver is started again."""
    for _ in range(3):
        proc = subprocess.run([WINE_RUN, exe("windriver"), *[str(a) for a in args]],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=timeout)
        if proc.returncode != 1:
            break
        time.sleep(0.5)
    text = proc.stdout.decode(ENCODING)
    if check:
        if proc.returncode != 0:
            raise AssertionError("windriver %s failed with %d" % (" ".join(map(str, args)), proc.returncode))
        return text
    return proc.returncode, text


def wait_window(title, timeout_ms=20000):
    """Waits for a top-level window with this title; raises if none comes."""
    driver("find", title, timeout_ms, timeout=timeout_ms / 1000 + 30)


def windows(title):
    """Handles ("@hex") of all top-level windows with this title."""
    return [line.split()[0] for line in driver("list", title).splitlines() if line.strip()]


def answer_message_box(title, timeout_ms=20000, button=1):
    """Waits for a message box, presses its button, returns its text (None when none came)."""
    code, text = driver("msgbox", title, timeout_ms, button, timeout=timeout_ms / 1000 + 30, check=False)
    return text if code == 0 else None


def screenshot(path):
    """The whole Xvfb screen as a PNG file."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    subprocess.run(["import", "-display", os.environ["DISPLAY"], "-window", "root", path],
                   check=True, timeout=60, stderr=subprocess.DEVNULL)
    return path


def wait_until(predicate, timeout=20.0, step=0.05, what="condition"):
    """Polls predicate until it is true; raises AssertionError after timeout seconds."""
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(step)


def listen(port=CHAT_PORT, timeout=30.0):
    """A listening socket of the test's own on 0.0.0.0:port. A program that an
    earlier test ended may hold the port a moment longer (Wine lets go of a
    killed program's sockets a little after the process is gone): while the
    port is taken, binding is tried again until timeout seconds have passed."""
    def attempt():
        s = socket.socket()
        # A closed connection of an earlier test may still wait on the port
        # (TIME_WAIT); that must not keep the test from taking it.
        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            s.bind(("0.0.0.0", port))
            s.listen(1)
            return s
        except OSError as e:
            s.close()
            if e.errno != errno.EADDRINUSE:
                raise
            return None
    return wait_until(attempt, timeout, 0.1, "port %d to be free" % port)


def start_chat_server(title):
    """Starts parlin2_server once the chat port is free; returns its Popen once
    its window (with this title) is up and it listens."""
    listen().close()
    proc = start("parlin2_server")
    wait_window(title)
    wait_port()
    return proc


def wait_port(port=CHAT_PORT, timeout=30.0):
    """Waits until something listens on 127.0.0.1:port."""
    def probe():
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return True
        except OSError:
            return False
    wait_until(probe, timeout, 0.1, "port %d" % port)


def process_tree(pid):
    """pid and the ids of all its descendants (those alive now)."""
    out, todo = [], [pid]
    while todo:
        p = todo.pop()
        out.append(p)
        try:
            for task in os.listdir("/proc/%d/task" % p):
                with open("/proc/%d/task/%s/children" % (p, task)) as f:
                    todo.extend(int(c) for c in f.read().split())
        except OSError:
            pass
    return out


def program_pid(proc):
    """Process id of the Windows program of a start(): wine-run.sh runs it as its child."""
    def child():
        kids = [p for p in process_tree(proc.pid)[1:] if _name(p) not in ("cat", "sleep", "mktemp", "")]
        return kids[0] if kids else None
    return wait_until(child, 20, 0.05, "the program's process")


def _name(pid):
    try:
        with open("/proc/%d/comm" % pid) as f:
            return f.read().strip()
    except OSError:
        return ""


def cpu_seconds(proc):
    """User and system time used so far by a start()ed program (and wine-run.sh around it)."""
    total = 0
    for p in process_tree(proc.pid):
        try:
            with open("/proc/%d/stat" % p) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        total += int(fields[11]) + int(fields[12])
    return total / os.sysconf("SC_CLK_TCK")


def kill(proc):
    """Kills a start()ed program: wine-run.sh and the program under it."""
    for p in reversed(process_tree(proc.pid)):
        try:
            os.kill(p, signal.SIGKILL)
        except OSError:
            pass
    proc.wait()


def stop(proc, timeout=20):
    """Waits for a program to end; kills it when it does not. Returns its exit code."""
    try:
        return proc.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        kill(proc)
        return None


class ChatPeer:
    """A raw TCP peer of the chat protocol, as a test's stand-in for a client."""

    def __init__(self, host="127.0.0.1", port=CHAT_PORT):
        self.sock = socket.create_connection((host, port), timeout=10)
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)

    def send(self, data):
        if isinstance(data, str):
            data = data.encode(ENCODING)
        self.sock.sendall(data)

    def recv_exact(self, expected, timeout=10.0):
        """Reads exactly len(expected) bytes (or fewer when the peer closes) and returns them."""
        if isinstance(expected, str):
            expected = expected.encode(ENCODING)
        return self.recv_bytes(len(expected), timeout)

    def recv_bytes(self, n, timeout=10.0):
        self.sock.settimeout(timeout)
        data = b""
        while len(data) < n:
            try:
                chunk = self.sock.recv(n - len(data))
            except socket.timeout:
                break
            if not chunk:
                break
            data += chunk
        return data

    def recv_nothing(self, wait=0.5):
        """True when no byte arrives within wait seconds."""
        self.sock.settimeout(wait)
        try:
            return self.sock.recv(1) == b""  # closed counts as nothing sent
        except socket.timeout:
            return True

    def close(self):
        self.sock.close()
