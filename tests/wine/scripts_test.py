"""Tests of the scripts around the builds, run without Wine: scripts/setup.sh
derives its source-package entry from the machine's own apt sources (on
scratch apt folders)."""
import os
import subprocess
import tempfile
import textwrap
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(os.path.dirname(HERE))
SETUP = os.path.join(TOP, "scripts", "setup.sh")

def host_codename():
    with open("/etc/os-release") as f:
        for line in f:
            if line.startswith("VERSION_CODENAME="):
                return line.split("=", 1)[1].strip().strip('"')
    raise unittest.SkipTest("no VERSION_CODENAME in /etc/os-release")


class SetupSourcesTest(unittest.TestCase):
    def derive(self, files, env=None):
        """Runs the set-up's source-entry step on a scratch apt folder holding files,
        with extra environment env; returns (status, stderr, {name: text} of what it wrote)."""
        apt = tempfile.mkdtemp(prefix="setup-test-")
        self.addCleanup(subprocess.run, ["rm", "-rf", apt])
        os.makedirs(os.path.join(apt, "sources.list.d"))
        for name, text in files.items():
            with open(os.path.join(apt, name), "w") as f:
                f.write(text)
        env = dict(os.environ, PARLIN_APT_DIR=apt, PARLIN_SETUP_DERIVE_ONLY="1", **(env or {}))
        p = subprocess.run(["bash", SETUP], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           text=True, timeout=60)
        written = {}
        for name in ("parlin-src.sources", "parlin-src.list"):
            path = os.path.join(apt, "sources.list.d", name)
            if os.path.isfile(path):
                with open(path) as f:
                    written[name] = f.read()
        return p.returncode, p.stderr, written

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
        for name, files, env, status, written, message in cases:
            with self.subTest(name):
                got_status, err, got = self.derive(files, env)
                self.assertEqual(got_status, status, err)
                self.assertEqual(got, written)
                if message:
                    self.assertIn(message, err)
                else:
                    self.assertEqual(err, "")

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
