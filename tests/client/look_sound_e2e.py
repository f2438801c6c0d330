"""The client's event sounds on a sound device: a private PulseAudio daemon
with a null sink stands in for a sound card. The sound test of the client's
Windows tests runs against it, and what reaches the sink is recorded and must
not be silence."""
import os
import shutil
import struct
import subprocess
import tempfile
import unittest

import winetest


@unittest.skipUnless(shutil.which("pulseaudio") and shutil.which("parecord"), "PulseAudio is not installed")
class EventSoundsOnADevice(unittest.TestCase):
    def setUp(self):
        self.runtime = tempfile.mkdtemp(prefix="look-pulse-")
        self.env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime, PULSE_RUNTIME_PATH=os.path.join(self.runtime, "pulse"))
        self.daemon = subprocess.Popen(
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
             "--disable-shm=yes", "-L", "module-native-protocol-unix",
             "-L", "module-null-sink sink_name=nullsink", "-L", "module-always-sink"],
            env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            winetest.wait_until(lambda: subprocess.run(["pactl", "info"], env=self.env, stdout=subprocess.DEVNULL,
                                                       stderr=subprocess.DEVNULL).returncode == 0,
                                20, what="the private PulseAudio daemon")
        except AssertionError:
            self.tearDown()
            self.fail("the private PulseAudio daemon did not start")

    def tearDown(self):
        if self.daemon.poll() is None:
            self.daemon.terminate()
            try:
                self.daemon.wait(10)
            except subprocess.TimeoutExpired:
                self.daemon.kill()
                self.daemon.wait()
        shutil.rmtree(self.runtime, ignore_errors=True)

    def test_sounds_play_restart_and_reach_the_device(self):
        recording = os.path.join(self.runtime, "sink.raw")
        recorder = subprocess.Popen(
            ["parecord", "-d", "nullsink.monitor", "--raw", "--format=s16le", "--channels=1", "--rate=8000", recording],
            env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            run = subprocess.run(
                [winetest.WINE_RUN, winetest.exe("client_wintests"), "--gtest_filter=LookTest.Sound*"],
                env=dict(self.env, PARLIN_SOUND_DEVICE="1"), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                timeout=240)
        finally:
            recorder.terminate()
            recorder.wait(10)
        output = run.stdout.decode("cp1252", "replace")
        self.assertEqual(0, run.returncode, output)
        self.assertIn("LookTest.SoundsPlayAndRestartOnTheDevice", output)
        self.assertNotIn("SKIPPED", output)
        with open(recording, "rb") as f:
            data = f.read()
        samples = struct.unpack("<%dh" % (len(data) // 2), data[: len(data) // 2 * 2])
        loud = sum(1 for s in samples if abs(s) > 1000)
        self.assertGreater(loud, 8000, "the sink heard (almost) nothing")


if __name__ == "__main__":
    unittest.main()
