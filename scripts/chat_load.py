#!/usr/bin/env python3
"""Load tool for the chat server: starts parlin2_server under Wine, measures
its CPU use while idle with registered clients, then lets groups of clients
send paced chat messages and reports relayed deliveries per second, the
send-to-receive latency and lost messages, and finally measures how fast the
server relays large messages one at a time from one user to another, without
and with a registered user that never reads. Run it through
scripts/bench-server.sh, which provides the display and a private network.

Environment: PARLIN_BIN (the x86_64 build's bin folder), PARLIN_BUILD (its
build tree), PYTHONPATH with tests/wine.
"""
import argparse
import multiprocessing
import os
import selectors
import socket
import statistics
import time

import winetest

TITLE = "Korvane Parlin v2.0 - Chat Server"
HOST = "127.0.0.1"
SUB = b"\x7f"
TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    """User + system CPU time of a process (0 when there is none or it is gone)."""
    if pid is None:
        return 0.0
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / TICKS
    except OSError:
        return 0.0


def wineserver_pid(prefix):
    """The wineserver of the given prefix (read from /proc), or None."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/comm" % entry) as f:
                if not f.read().startswith("wineserver"):
                    continue
            with open("/proc/%s/environ" % entry, "rb") as f:
                env = f.read().split(b"\0")
        except OSError:
            continue
        if ("WINEPREFIX=" + prefix).encode() in env:
            return int(entry)
    return None


def connect(nickname, rcvbuf=0):
    """A registering client; rcvbuf > 0 shrinks its receive buffer first."""
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    if rcvbuf:
        s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, rcvbuf)
    s.settimeout(10)
    s.connect((HOST, winetest.CHAT_PORT))
    s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    s.sendall(b"\\connect " + nickname)
    return s


def wait_registered(names):
    """Probes join until one's \\information lists every name (in any order)."""
    want = set(names)
    deadline = time.monotonic() + 60
    while True:
        probe = connect(b"probe")
        probe.settimeout(30)
        data = b""
        while not data.endswith(b" probe "):
            chunk = probe.recv(65536)
            if not chunk:
                raise SystemExit("server closed the probe")
            data += chunk
        probe.close()
        listed = set(data.split(b" Verbunden ", 1)[1].split(b" "))
        if want <= listed:
            return
        if time.monotonic() > deadline:
            raise SystemExit("clients did not all register")
        time.sleep(0.2)


def drain(socks, quiet=0.5):
    """Reads and discards until no socket has had data for `quiet` seconds."""
    sel = selectors.DefaultSelector()
    for s in socks:
        s.setblocking(False)
        sel.register(s, selectors.EVENT_READ)
    while True:
        events = sel.select(quiet)
        if not events:
            break
        for key, _ in events:
            try:
                if not key.fileobj.recv(65536):
                    sel.unregister(key.fileobj)  # closed by the server
            except BlockingIOError:
                pass
            except ConnectionError:
                sel.unregister(key.fileobj)
    sel.close()


def worker(ids, total, rate, duration, grace, conn):
    """Owns the clients `ids` of `total`. Pipe protocol: sends "connected"
    once its clients have sent \\connect; on "go" (everybody registered)
    drains and sends "ready"; on the start time (monotonic ns) every client
    sends `rate` messages per second for `duration` seconds, all clients of
    the round evenly staggered, and receives until `grace` seconds after the
    last send; then reports (sent, latencies in ns, own CPU seconds) and
    closes its clients on "close"."""
    socks = {i: connect(b"c%d" % i) for i in ids}
    conn.send("connected")
    conn.recv()
    drain(list(socks.values()))
    conn.send("ready")
    start = conn.recv()

    sel = selectors.DefaultSelector()
    buffers = {}
    for i, s in socks.items():
        sel.register(s, selectors.EVENT_READ, i)
        buffers[i] = b""
    period = 1e9 / rate
    next_send = {i: start + int(period * i / total) for i in ids}
    end_send = start + int(duration * 1e9)
    end_all = end_send + int(grace * 1e9)
    sent = 0
    latencies = []
    cpu0 = time.process_time()
    while True:
        now = time.monotonic_ns()
        if now >= end_all:
            break
        for i in ids:
            while next_send[i] <= now and next_send[i] < end_send:
                sent += 1
                text = b"\\message c%d" % i + SUB + b"%d:%d#" % (sent, time.monotonic_ns())
                try:
                    socks[i].send(text)
                except BlockingIOError:
                    pass  # counted as sent: it shows up as lost
                next_send[i] += int(period)
        pending = [t for t in next_send.values() if t < end_send]
        wake = min(pending) if pending else end_all
        timeout = max(0.0, (min(wake, end_all) - time.monotonic_ns()) / 1e9)
        for key, _ in sel.select(timeout):
            i = key.data
            try:
                chunk = socks[i].recv(262144)
            except BlockingIOError:
                continue
            except ConnectionError:
                chunk = b""
            if not chunk:
                sel.unregister(socks[i])  # closed by the server: nothing more comes
                continue
            got = time.monotonic_ns()
            data = buffers[i] + chunk
            pos = 0
            while True:
                head = data.find(b"\\message ", pos)
                if head < 0:
                    pos = max(len(data) - 8, pos)  # keep a possibly cut head
                    break
                tail = data.find(b"#", head)
                if tail < 0:
                    pos = head
                    break
                latencies.append(got - int(data[head:tail].rsplit(b":", 1)[1]))
                pos = tail + 1
            buffers[i] = data[pos:]
    conn.send((sent, latencies, time.process_time() - cpu0))
    conn.recv()
    for s in socks.values():
        s.close()


def load_round(clients, rate, duration, grace, workers, server_pid, ws_pid):
    ids = list(range(clients))
    groups = [ids[w::workers] for w in range(workers) if ids[w::workers]]
    pipes, procs = [], []
    for g in groups:
        parent, child = multiprocessing.Pipe()
        p = multiprocessing.Process(target=worker, args=(g, clients, rate, duration, grace, child))
        p.start()
        pipes.append(parent)
        procs.append(p)
    for pipe in pipes:
        pipe.recv()
    wait_registered([b"c%d" % i for i in ids])
    for pipe in pipes:
        pipe.send("go")
    for pipe in pipes:
        pipe.recv()
    start = time.monotonic_ns() + int(0.2e9)
    cpu0, wcpu0 = cpu_seconds(server_pid), cpu_seconds(ws_pid)
    for pipe in pipes:
        pipe.send(start)
    sent, latencies, tool_cpu = 0, [], 0.0
    for pipe in pipes:
        s, lat, cpu = pipe.recv()
        sent += s
        latencies += lat
        tool_cpu += cpu
    cpu1, wcpu1 = cpu_seconds(server_pid), cpu_seconds(ws_pid)
    for pipe in pipes:
        pipe.send("close")
    for p in procs:
        p.join()
    latencies.sort()
    ms = [x / 1e6 for x in latencies]
    expected = sent * (clients - 1)
    return {
        "clients": clients,
        "sent": sent,
        "delivered": len(ms),
        "expected": expected,
        "per_second": len(ms) / duration,
        "median_ms": statistics.median(ms) if ms else float("nan"),
        "p99_ms": ms[min(len(ms) - 1, int(len(ms) * 0.99))] if ms else float("nan"),
        "max_ms": ms[-1] if ms else float("nan"),
        "lost": expected - len(ms),
        "server_cpu": (cpu1 - cpu0) / (duration + grace),
        "wineserver_cpu": (wcpu1 - wcpu0) / (duration + grace),
        "tool_cpu": tool_cpu / (duration + grace),
    }


def idle_cpu(clients, seconds, server_pid, ws_pid):
    socks = [connect(b"idle%d" % i) for i in range(clients)]
    wait_registered([b"idle%d" % i for i in range(clients)])
    drain(socks)
    time.sleep(1.0)  # let the server settle after the joins
    c0, w0, t0 = cpu_seconds(server_pid), cpu_seconds(ws_pid), time.monotonic()
    time.sleep(seconds)
    c1, w1, t1 = cpu_seconds(server_pid), cpu_seconds(ws_pid), time.monotonic()
    for s in socks:
        s.close()
    return (c1 - c0) / (t1 - t0), (w1 - w0) / (t1 - t0)


def relay_round(seconds, size, stuck):
    """One user sends `size`-byte chat messages to one other user, the next one
    as soon as the last has arrived whole, for `seconds`. With `stuck`, a third
    registered user with a small receive buffer never reads. Returns (messages
    relayed, messages when the stuck user's departure reached the receiver or
    None, seconds until then or None)."""
    sender, receiver = connect(b"relayA"), connect(b"relayB")
    names = [b"relayA", b"relayB"]
    idle = connect(b"relayS", rcvbuf=4096) if stuck else None
    if idle:
        names.append(b"relayS")
    wait_registered(names)
    drain([sender, receiver])
    head = b"\\message relayA" + SUB
    text = head + b"x" * (size - len(head))
    gone = b"\\disconnected relayS"
    receiver.settimeout(10)
    count, dropped_at, dropped_after, data = 0, None, None, b""
    start = time.monotonic()
    end = start + seconds
    while time.monotonic() < end:
        sender.sendall(text)
        while True:
            at = data.find(text)
            if at >= 0:
                if gone in data[:at]:
                    dropped_at, dropped_after = count, time.monotonic() - start
                data = data[at + len(text):]
                break
            try:
                chunk = receiver.recv(65536)
            except socket.timeout:
                chunk = b""
            if not chunk:
                raise SystemExit("relay: message %d did not arrive" % (count + 1))
            data += chunk
        count += 1
    elapsed = time.monotonic() - start
    for s in (sender, receiver, idle):
        if s:
            s.close()
    return count / elapsed, dropped_at, dropped_after


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--idle-clients", type=int, default=50)
    ap.add_argument("--idle-seconds", type=float, default=10.0)
    ap.add_argument("--clients", default="10,50,100", help="client counts of the load rounds")
    ap.add_argument("--rate", type=float, default=1.0, help="messages per second per client")
    ap.add_argument("--seconds", type=float, default=10.0, help="sending time per round")
    ap.add_argument("--grace", type=float, default=5.0, help="receiving time after the last send")
    ap.add_argument("--relay-seconds", type=float, default=10.0, help="time of each relay round")
    ap.add_argument("--relay-size", type=int, default=3900, help="message size of the relay rounds")
    ap.add_argument("--workers", type=int, default=max(1, min(4, (os.cpu_count() or 2) - 2)))
    args = ap.parse_args()

    proc = winetest.start("parlin2_server")
    try:
        winetest.wait_window(TITLE)
        winetest.wait_port()
        pid = winetest.program_pid(proc)
        prefix = os.environ.get("PARLIN_WINEPREFIX") or os.path.join(winetest.BUILD, "wineprefix")
        ws = wineserver_pid(prefix)

        cpu, wcpu = idle_cpu(args.idle_clients, args.idle_seconds, pid, ws)
        print("idle, %d registered clients, %.0f s: server %.2f%% of one core, wineserver %.2f%%"
              % (args.idle_clients, args.idle_seconds, cpu * 100, wcpu * 100))
        print("load: each client sends %.1f chat messages/s for %.0f s (staggered), %d load processes;"
              % (args.rate, args.seconds, args.workers))
        print("      lost = deliveries not received within %.0f s after the last send" % args.grace)
        print("%7s %8s %11s %10s %10s %9s %9s %6s %10s %10s %9s" % (
            "clients", "sent", "deliveries", "per second", "median ms", "p99 ms", "max ms",
            "lost", "server cpu", "wineserver", "tool cpu"))
        for n in [int(x) for x in args.clients.split(",")]:
            r = load_round(n, args.rate, args.seconds, args.grace, args.workers, pid, ws)
            print("%7d %8d %11d %10.0f %10.2f %9.2f %9.2f %6d %9.0f%% %9.0f%% %8.0f%%" % (
                r["clients"], r["sent"], r["delivered"], r["per_second"], r["median_ms"], r["p99_ms"],
                r["max_ms"], r["lost"], r["server_cpu"] * 100, r["wineserver_cpu"] * 100,
                r["tool_cpu"] * 100), flush=True)
            time.sleep(1.0)  # departures of this round are announced and drained
        print("relay: one user sends %d-byte chat messages to one other, each after the last arrived,"
              " %.0f s per round" % (args.relay_size, args.relay_seconds))
        for stuck in (False, True):
            rate, at, after = relay_round(args.relay_seconds, args.relay_size, stuck)
            what = "with a registered user that never reads" if stuck else "no other user"
            line = "  %-40s %8.0f messages/s" % (what, rate)
            if stuck:
                line += ("; that user dropped after %d messages (%.2f s, %.0f messages/s until then)"
                         % (at, after, at / after) if at is not None else "; that user was not dropped")
            print(line, flush=True)
            time.sleep(1.0)
    finally:
        if proc.poll() is None:
            winetest.driver("close", TITLE, check=False)
            code = winetest.stop(proc)
            print("server closed, exit code %s" % code)


if __name__ == "__main__":
    main()
