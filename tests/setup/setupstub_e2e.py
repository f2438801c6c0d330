"""End-to-end tests of the setup stub under Wine: a package made by the
package builder is appended to the real setupstub.exe, which is run with
command-line switches; what it did is checked from outside (the recorder's
log, the temporary folder, message boxes found and answered by title)."""
import glob
import os
import shutil
import subprocess
import sys
import unittest

import winetest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from setuptest import Entry, read_recorder_log, write_package  # noqa: E402

PREFIX = os.path.join(winetest.BUILD, "wineprefix")
DRIVE_C = os.path.join(PREFIX, "drive_c")
WARNING = "Ambrisk - Warning"
IDOK, IDCANCEL = 1, 2
TIMEOUT = 120

# A package that installs nothing anywhere when run quietly: no program
# archive, no links, no uninstall entry, a folder of its own.
QUIET_INI = ("[Settings]\r\nDefaultDir = %ProgramFiles%StubTest\\\r\n[Info]\r\nTitel = Stub Test\r\n"
             "[StartMenue]\r\n[Task]\r\nNoUninstall = 1\r\nDesktop = 0\r\nStartMenu = 0\r\n")


def temp_folder():
    """The Linux path of the Wine user's temporary folder."""
    users = [u for u in glob.glob(os.path.join(DRIVE_C, "users", "*")) if not u.endswith("Public")]
    return os.path.join(users[0], "Temp")


def guid_folders():
    """The setup folders (named by a GUID) in the temporary folder."""
    return set(g for g in glob.glob(os.path.join(temp_folder(), "{*}")) if os.path.isdir(g))


def to_windows(path):
    return "Z:" + path.replace("/", "\\")


class SetupStubTest(unittest.TestCase):
    def setUp(self):
        self.dir = winetest.scratch_dir("setupstub-" + self._testMethodName)
        self.log = os.path.join(self.dir, "recorder.log")
        with open(winetest.exe("recorder"), "rb") as f:
            self.recorder = f.read()
        self.before = guid_folders()

    def package(self, files, name="setup.exe"):
        """setup.exe in the test's folder: the stub with a package of files (name -> bytes/str)."""
        entries = [Entry(n, data=(d.encode("cp1252") if isinstance(d, str) else d),
                         date=(2007, 4, 9, 14, 37, 58)) for n, d in files.items()]
        out = os.path.join(self.dir, name)
        write_package(out, entries, stub=winetest.exe("setupstub"))
        return out

    def run_setup(self, path, *args, wait=True):
        env = dict(os.environ, PARLIN_WINEPREFIX=PREFIX, PARLIN_RECORDER_LOG=to_windows(self.log))
        proc = subprocess.Popen([winetest.WINE_RUN, path, *args], env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not wait:
            return proc
        code = winetest.stop(proc, TIMEOUT)
        self.assertEqual(code, 0)
        return code

    def new_setup_folders(self):
        return guid_folders() - self.before

    def runs(self):
        return [os.path.basename(r["program"].replace("\\", "/")) for r in read_recorder_log(self.log)]

    def test_companion_programs_follow_the_mode_and_see_the_setup_folder(self):
        files = {"setup.ini": QUIET_INI, "BeforeAK.exe": self.recorder, "AfterAK.exe": self.recorder,
                 "data.txt": "some data"}
        setup = self.package(files)
        cases = [((), ["BeforeAK.exe", "AfterAK.exe"]), (("/R=2",), ["BeforeAK.exe"]),
                 (("/R=3",), ["AfterAK.exe"]), (("/R",), []), (("/R=259",), ["AfterAK.exe"])]
        for switches, expected in cases:
            with self.subTest(switches=switches):
                if os.path.exists(self.log):
                    os.remove(self.log)
                self.run_setup(setup, "/Q", *switches)
                self.assertEqual(self.runs(), expected)
                for run in read_recorder_log(self.log):
                    folder = run["cwd"].rstrip("\\") + "\\"
                    self.assertRegex(folder, r"\\\{[0-9A-F-]{36}\}\\$")
                    self.assertEqual(run["SetupExeDir"], to_windows(self.dir) + "\\")
                    self.assertEqual(run["argc"], 0, "companion programs get no parameters")
                self.assertEqual(self.new_setup_folders(), set(), "the setup folder is removed")

    def test_install_folder_switch_reaches_the_companion_programs(self):
        files = {"setup.ini": QUIET_INI, "AfterAK.exe": self.recorder}
        setup = self.package(files)
        target = os.path.join(DRIVE_C, "StubTest P")
        try:
            self.run_setup(setup, "/Q", "/P=C:\\StubTest P")
            runs = read_recorder_log(self.log)
            self.assertEqual([r["InstallDir"] for r in runs], ["C:\\StubTest P\\"])
        finally:
            shutil.rmtree(target, ignore_errors=True)

    def test_before_ak_exit_code_one_ends_the_run_and_keeps_the_folder(self):
        files = {"setup.ini": QUIET_INI, "BeforeAK.exe": self.recorder, "BeforeAK.exe.code": "1",
                 "AfterAK.exe": self.recorder, "notes\\readme.txt": "x"}
        self.run_setup(self.package(files), "/Q")
        self.assertEqual(self.runs(), ["BeforeAK.exe"])
        left = self.new_setup_folders()
        self.assertEqual(len(left), 1)
        folder = left.pop()
        self.assertTrue(os.path.isfile(os.path.join(folder, "setup.ini")))
        self.assertTrue(os.path.isfile(os.path.join(folder, "notes", "readme.txt")), "sub-folders are extracted")
        shutil.rmtree(folder)

    def test_a_sub_folder_keeps_the_setup_folder(self):
        files = {"setup.ini": QUIET_INI, "docs/a.txt": "a"}
        self.run_setup(self.package(files), "/Q")
        left = self.new_setup_folders()
        self.assertEqual(len(left), 1)
        folder = left.pop()
        self.assertEqual(sorted(os.listdir(folder)), ["docs"], "the files lying directly in it are gone")
        shutil.rmtree(folder)

    def test_no_package_runs_with_the_defaults_and_ends(self):
        # Without settings the proposal is the Program Files folder itself,
        # which the quiet install refuses with its copy-error box.
        bare = os.path.join(self.dir, "bare.exe")
        shutil.copy(winetest.exe("setupstub"), bare)
        proc = self.run_setup(bare, "/Q", wait=False)
        self.assertEqual(winetest.answer_message_box("Error - Copy File", 30000), "Copying file(s) failed.")
        self.assertEqual(winetest.stop(proc, TIMEOUT), 0)
        self.assertEqual(self.new_setup_folders(), set())

    def test_running_program_box(self):
        ini = QUIET_INI + "MutexString = StubTestMutex\r\n"
        files = {"setup.ini": ini, "BeforeAK.exe": self.recorder}
        setup = self.package(files)
        ready = os.path.join(self.dir, "held")
        holder = winetest.start("mutexholder", ["StubTestMutex", "60", to_windows(ready)])
        try:
            winetest.wait_until(lambda: os.path.exists(ready), 30, what="mutex holder")
            for button, expected_runs in ((IDCANCEL, []), (IDOK, ["BeforeAK.exe"])):
                with self.subTest(button=button):
                    if os.path.exists(self.log):
                        os.remove(self.log)
                    proc = self.run_setup(setup, "/Q", wait=False)
                    text = winetest.answer_message_box(WARNING, 30000, button)
                    self.assertEqual(text, "Close Program 'Stub Test' first!\nThen press OK!")
                    self.assertEqual(winetest.stop(proc, TIMEOUT), 0)
                    self.assertEqual(self.runs(), expected_runs)
                    self.assertEqual(self.new_setup_folders(), set())
        finally:
            winetest.kill(holder)

    def test_running_program_found_by_the_file_part_of_prog_exe(self):
        # No mutex: the process list, in which bin\mutexholder.exe runs as
        # mutexholder.exe.
        ini = QUIET_INI.replace("[Settings]\r\n", "[Settings]\r\nProgExe = bin\\mutexholder.exe\r\n")
        setup = self.package({"setup.ini": ini, "BeforeAK.exe": self.recorder})
        ready = os.path.join(self.dir, "held")
        holder = winetest.start("mutexholder", ["StubTestProcessMutex", "60", to_windows(ready)])
        try:
            winetest.wait_until(lambda: os.path.exists(ready), 30, what="running program")
            proc = self.run_setup(setup, "/Q", wait=False)
            text = winetest.answer_message_box(WARNING, 30000, IDCANCEL)
            self.assertEqual(winetest.stop(proc, TIMEOUT), 0)
            self.assertEqual(text, "Close Program 'Stub Test' first!\nThen press OK!")
            self.assertEqual(self.runs(), [], "Cancel ends the run before BeforeAK.exe")
            self.assertEqual(self.new_setup_folders(), set())
        finally:
            winetest.kill(holder)

    def test_language_window_and_language_texts(self):
        # Neither entry matches the user's language (English here), so the
        # choice window asks; the chosen file's texts title the running box.
        ini = (QUIET_INI.replace("[Settings]\r\n", "[Settings]\r\nLanguage = Deutsch.lng#7|Espanol.lng#10|\r\n")
               + "MutexString = StubTestLangMutex\r\n")
        files = {"setup.ini": ini,
                 "Deutsch.lng": "[Requester]\r\nRQ4_Titel = Achtung\r\nRQ4_Msg = Bitte $Titel beenden!\r\n",
                 "Espanol.lng": "[Requester]\r\nRQ4_Titel = Cuidado\r\n"}
        setup = self.package(files)
        ready = os.path.join(self.dir, "held")
        holder = winetest.start("mutexholder", ["StubTestLangMutex", "60", to_windows(ready)])
        try:
            winetest.wait_until(lambda: os.path.exists(ready), 30, what="mutex holder")
            proc = self.run_setup(setup, "/Q", wait=False)
            winetest.wait_window(" Ambrisk", 30000)
            items = winetest.driver("send", " Ambrisk", 40, 0x0146, 0, 0).strip()  # CB_GETCOUNT
            self.assertEqual(items, "2")
            winetest.driver("click", " Ambrisk", 41)
            text = winetest.answer_message_box("Achtung", 30000, IDCANCEL)
            self.assertEqual(text, "Bitte Stub Test beenden!\nThen press OK!")
            self.assertEqual(winetest.stop(proc, TIMEOUT), 0)
        finally:
            winetest.kill(holder)
        self.assertEqual(self.new_setup_folders(), set())

    def test_over_long_language_texts_are_cut_and_the_wizard_opens(self):
        long_lng = "[Buttons]\r\nNext = %s\r\n[Page01]\r\nMsg1 = %s\r\n" % ("N" * 60000, "M" * 60000)
        cases = [
            # (what is long, setup.ini, language file, the wizard's caption, its Next button)
            ("language texts", QUIET_INI.replace("[Settings]\r\n", "[Settings]\r\nLanguage = Long.lng#9|\r\n"),
             long_lng, " Stub Test", "N" * 4096 + " >"),
            ("title and version",
             QUIET_INI.replace("Titel = Stub Test\r\n", "Titel = %s\r\nVersion = %s\r\n" % ("T" * 60000, "V" * 60000)),
             None, " " + "T" * 4096 + " " + "V" * 4096, "Next >"),
        ]
        for what, ini, lng, caption, next_text in cases:
            with self.subTest(what):
                files = {"setup.ini": ini}
                if lng:
                    files["Long.lng"] = lng
                proc = self.run_setup(self.package(files), wait=False)
                try:
                    winetest.wait_window(caption, 30000)
                    self.assertEqual(winetest.driver("text", caption, 6), next_text)  # Next, T61 cut
                finally:
                    winetest.kill(proc)
                    for folder in self.new_setup_folders():
                        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    unittest.main(verbosity=2)
