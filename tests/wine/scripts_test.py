"""Tests of the scripts around the builds, run without Wine: tests/wine/wine-run.sh
retries only the Wine loader's failure to start a program (with a stand-in
loader), and scripts/setup.sh derives its source-package and backports entries from the
machine's own apt sources (on scratch apt folders)."""
import os
import signal
import subprocess
import tempfile
import textwrap
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(os.path.dirname(HERE))
WINE_RUN = os.path.join(HERE, "wine-run.sh")
SETUP = os.path.join(TOP, "scripts", "setup.sh")

# A stand-in for wine64: prefix set-up commands succeed; a program run takes
# the next line of $FAKE_PLAN ("status|stderr text|stdout text"), counting the
# runs in $FAKE_RUNS; the plan "sleep" runs until a signal ends it.
FAKE_LOADER = textwrap.dedent("""\
    #!/usr/bin/env bash
    case $1 in wineboot|reg) exit 0 ;; esac
    n=$(( $(cat "$FAKE_RUNS" 2>/dev/null || echo 0) + 1 )); echo $n >"$FAKE_RUNS"
    line=$(sed -n "${n}p" "$FAKE_PLAN")
    [ -n "$line" ] || line=$(tail -n1 "$FAKE_PLAN")
    if [ "$line" = sleep ]; then echo $$ >"$FAKE_RUNS.pid"; exec sleep 60; fi
    IFS='|' read -r status err out <<<"$line"
    [ -z "$err" ] || echo "$err" >&2
    [ -z "$out" ] || echo "$out"
    exit "$status"
    """)


def host_codename():
    with open("/etc/os-release") as f:
        for line in f:
            if line.startswith("VERSION_CODENAME="):
                return line.split("=", 1)[1].strip().strip('"')
    raise unittest.SkipTest("no VERSION_CODENAME in /etc/os-release")


class WineRunRetryTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="wine-run-test-")
        self.addCleanup(subprocess.run, ["rm", "-rf", self.dir])
        bin_dir = os.path.join(self.dir, "bin")
        os.makedirs(bin_dir)
        self.exe = os.path.join(bin_dir, "prog.exe")
        open(self.exe, "w").close()
        self.loader = os.path.join(self.dir, "wine64")
        with open(self.loader, "w") as f:
            f.write(FAKE_LOADER)
        os.chmod(self.loader, 0o755)
        self.plan = os.path.join(self.dir, "plan")
        self.runs = os.path.join(self.dir, "runs")
        self.env = dict(os.environ, DISPLAY=":99", PARLIN_WINE64=self.loader, FAKE_PLAN=self.plan,
                        FAKE_RUNS=self.runs, PARLIN_WINEPREFIX=os.path.join(self.dir, "prefix"))

    def run_plan(self, plan):
        with open(self.plan, "w") as f:
            f.write("\n".join(plan) + "\n")
        p = subprocess.run([WINE_RUN, self.exe, "arg"], env=self.env, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, timeout=60, text=True)
        with open(self.runs) as f:
            return p.returncode, int(f.read()), p.stdout, p.stderr

    def test_only_the_loaders_failure_is_retried_and_at_most_three_times(self):
        loader_error = "1|wine: could not load kernel32.dll, status c0000135|"
        cases = [
            # plan of the runs, expected status, runs, retries logged
            ("loader fails once", [loader_error, "0||ran"], 0, 2, 1),
            ("broken server link", ["1|wine client error:0: write: Bad file descriptor|", "0||ran"], 0, 2, 1),
            ("loader fails every time", [loader_error], 1, 3, 2),
            ("program fails with 1", ["1|some test failed|"], 1, 1, 0),
            ("program fails silently", ["1||"], 1, 1, 0),
            ("program crashes", ["1|wine: Unhandled page fault on read access to 0000000000000000|"], 1, 1, 0),
            ("program fails after a drive note",
             [r'1|wine: Read access denied for device L"\\??\\Z:\\", FS volume label and serial are not available.|'],
             1, 1, 0),
            ("other status with loader text", ["53|wine: failed to open \"x.exe\": c0000135|"], 53, 1, 0),
            ("program succeeds", ["0||ran"], 0, 1, 0),
        ]
        for name, plan, status, runs, retries in cases:
            with self.subTest(name):
                if os.path.exists(self.runs):
                    os.remove(self.runs)
                got_status, got_runs, out, err = self.run_plan(plan)
                self.assertEqual((got_status, got_runs), (status, runs), err)
                self.assertEqual(err.count("starting it again"), retries, err)
                if status == 0:
                    self.assertEqual(out, "ran\n")
                for line in plan[:runs]:
                    text = line.split("|")[1]
                    if text:
                        self.assertIn(text, err)  # the loader's and the program's messages are kept

    def test_a_signal_to_the_runner_ends_the_program(self):
        with open(self.plan, "w") as f:
            f.write("sleep\n")
        p = subprocess.Popen([WINE_RUN, self.exe], env=self.env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
        pid_file = self.runs + ".pid"
        end = time.monotonic() + 20
        while not os.path.exists(pid_file) and time.monotonic() < end:
            time.sleep(0.05)
        with open(pid_file) as f:
            program = int(f.read())
        p.send_signal(signal.SIGTERM)
        self.assertNotEqual(p.wait(timeout=10), 0)
        end = time.monotonic() + 10
        while os.path.exists("/proc/%d" % program) and time.monotonic() < end:
            time.sleep(0.05)
        self.assertFalse(os.path.exists("/proc/%d" % program), "the program outlived the runner")


class SetupSourcesTest(unittest.TestCase):
    def derive(self, files, env=None, only="1", own="parlin-src"):
        """Runs the set-up's entry step (PARLIN_SETUP_DERIVE_ONLY=only: 1 the
        source entry, backports the backports entry) on a scratch apt folder
        holding files, with extra environment env; returns (status, stderr,
        {name: text} of what it wrote to own.sources and own.list)."""
        apt = tempfile.mkdtemp(prefix="setup-test-")
        self.addCleanup(subprocess.run, ["rm", "-rf", apt])
        os.makedirs(os.path.join(apt, "sources.list.d"))
        for name, text in files.items():
            with open(os.path.join(apt, name), "w") as f:
                f.write(text)
        env = dict(os.environ, PARLIN_APT_DIR=apt, PARLIN_SETUP_DERIVE_ONLY=only, **(env or {}))
        p = subprocess.run(["bash", SETUP], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           text=True, timeout=60)
        written = {}
        for name in (own + ".sources", own + ".list"):
            path = os.path.join(apt, "sources.list.d", name)
            if os.path.isfile(path):
                with open(path) as f:
                    written[name] = f.read()
        return p.returncode, p.stderr, written

    def check_cases(self, cases, **derive_args):
        """cases: (name, apt files, extra environment, status, files written,
        message expected on stderr, or "" for none)."""
        for name, files, env, status, written, message in cases:
            with self.subTest(name):
                got_status, err, got = self.derive(files, env, **derive_args)
                self.assertEqual(got_status, status, err)
                self.assertEqual(got, written)
                if message:
                    self.assertIn(message, err)
                else:
                    self.assertEqual(err, "")

    def test_source_entries_follow_the_machines_own_sources(self):
        c = host_codename()
        deb822 = textwrap.dedent("""\
            Types: deb
            # the local mirror
            URIs: http://mirror.example.lan/debian
            Suites: {c} {c}-updates
            Components: main contrib
            Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

            Types: deb
            URIs: http://mirror.example.lan/debian-security
            Suites: {c}-security
            Components: main
            Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

            Types: deb
            Enabled: no
            URIs: http://switched-off.example/debian
            Suites: {c}
            Components: main
            """).format(c=c)
        one_line = ("# through the proxy\n"
                    "deb [arch=amd64 signed-by=/etc/apt/keyrings/debian.gpg] http://proxy.lan:3142/debian "
                    "{c} main non-free-firmware  # main archive\n"
                    "deb http://proxy.lan:3142/debian-security {c}-security main\n").format(c=c)
        old_fixed = "Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: {c}\nComponents: main\n".format(c=c)
        cases = [
            # name, apt files, extra environment, status, files written, message
            ("deb822 behind a mirror, a stale entry of ours replaced",
             {"sources.list.d/debian.sources": deb822, "sources.list.d/parlin-src.sources": old_fixed}, {}, 0,
             {"parlin-src.sources": "Types: deb-src\nSuites: {c}\nURIs: http://mirror.example.lan/debian\n"
                                    "Components: main contrib\n"
                                    "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n\n".format(c=c)},
             "written to"),
            ("one-line sources.list behind a proxy", {"sources.list": one_line}, {}, 0,
             {"parlin-src.list": "deb-src [arch=amd64 signed-by=/etc/apt/keyrings/debian.gpg] "
                                 "http://proxy.lan:3142/debian {c} main non-free-firmware\n".format(c=c)},
             "written to"),
            ("a source entry exists already",
             {"sources.list": "deb http://x.lan/debian {c} main\ndeb-src http://x.lan/debian {c} main\n".format(c=c)},
             {}, 0, {}, ""),
            ("no entry for this release", {"sources.list": "deb http://x.lan/debian other-release main\n"}, {}, 1, {},
             "setup: no package source for Debian '%s' found" % c),
            ("no scratch space for the new entry", {"sources.list": one_line}, {"TMPDIR": "/nonexistent"}, 1, {},
             "setup: failed while deriving the source-package entry"),
        ]
        self.check_cases(cases)

    def test_backports_entries_follow_the_machines_own_sources(self):
        c = host_codename()
        deb822 = ("Types: deb deb-src\nURIs: http://mirror.example.lan/debian\nSuites: {c} {c}-updates\n"
                  "Components: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n").format(c=c)
        cases = [
            # name, apt files, status, files written, message
            ("deb822 behind a mirror", {"sources.list.d/debian.sources": deb822}, 0,
             {"parlin-backports.sources": "Types: deb\nSuites: {c}-backports\n"
                                          "URIs: http://mirror.example.lan/debian\nComponents: main\n"
                                          "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n\n".format(c=c)},
             "the backports suite from the machine's own Debian sources, written to"),
            ("one-line sources.list behind a proxy",
             {"sources.list": "deb [signed-by=/k.gpg] http://proxy.lan:3142/debian {c} main\n".format(c=c)}, 0,
             {"parlin-backports.list": "deb [signed-by=/k.gpg] http://proxy.lan:3142/debian {c}-backports main\n"
                                       .format(c=c)}, "written to"),
            ("a backports entry exists already",
             {"sources.list": "deb http://x.lan/debian {c} main\ndeb http://x.lan/debian {c}-backports main\n"
                              .format(c=c)}, 0, {}, ""),
            ("only a source entry for backports",
             {"sources.list": "deb http://x.lan/debian {c} main\ndeb-src http://x.lan/debian {c}-backports main\n"
                              .format(c=c)}, 0,
             {"parlin-backports.list": "deb http://x.lan/debian {c}-backports main\n".format(c=c)}, "written to"),
            ("no entry for this release", {"sources.list": "deb http://x.lan/debian other-release main\n"}, 1, {},
             "setup: no package source for Debian '%s' found" % c),
        ]
        self.check_cases([(name, files, {}, status, written, message)
                          for name, files, status, written, message in cases],
                         only="backports", own="parlin-backports")

    def test_a_second_run_changes_nothing(self):
        c = host_codename()
        apt = tempfile.mkdtemp(prefix="setup-test-")
        self.addCleanup(subprocess.run, ["rm", "-rf", apt])
        os.makedirs(os.path.join(apt, "sources.list.d"))
        with open(os.path.join(apt, "sources.list"), "w") as f:
            f.write("deb http://x.lan/debian %s main\n" % c)
        env = dict(os.environ, PARLIN_APT_DIR=apt, PARLIN_SETUP_DERIVE_ONLY="1")
        first = subprocess.run(["bash", SETUP], env=env, stderr=subprocess.PIPE, text=True, timeout=60)
        second = subprocess.run(["bash", SETUP], env=env, stderr=subprocess.PIPE, text=True, timeout=60)
        self.assertEqual((first.returncode, second.returncode), (0, 0))
        self.assertIn("written to", first.stderr)
        self.assertEqual(second.stderr, "")


if __name__ == "__main__":
    unittest.main()
