"""End-to-end tests of the quiet install: setup packages from the package
builder appended to the build tree's setup stub, run with /Q under Wine, and every
result checked from outside: files and their times, links read back through
IShellLinkA (lnkread.exe), reg query of the uninstall entry, association and
task keys, INI entries, the register call of regdll.dll, uninstall.dat, the
file-version window answered by control number, and the refused folders."""
import calendar
import glob
import os
import shutil
import subprocess
import sys
import unittest

import winetest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from setuptest import (DEFLATED, Entry, parse_reg_query, read_recorder_log, read_regdll_log,  # noqa: E402
                       write_package, zip_bytes)

os.environ["TZ"] = "UTC"
ENC = "cp1252"
PREFIX = os.environ.get("PARLIN_WINEPREFIX") or os.path.join(winetest.BUILD, "wineprefix")
DRIVE_C = os.path.join(PREFIX, "drive_c")
# Packages lie directly below the build tree, so that wine-run.sh finds the
# build's prefix and home from their folder.
PACKAGES = os.path.join(winetest.BUILD, "setup-e2e-packages")
GUID = "{5E7A1C00-0000-4000-8000-00000000E2E0}"
UNINSTALL_KEY = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
DATE = (2007, 4, 9, 14, 37, 58)
COPY_TITLE, COPY_TEXT = "Error - Copy File", "Copying file(s) failed."
TIMEOUT = 120


def bin_bytes(name):
    with open(winetest.exe(name) if not name.endswith(".dll") else os.path.join(winetest.BIN, name), "rb") as f:
        return f.read()


def linux_path(win):
    """C:\\a\\b -> <prefix>/drive_c/a/b (case as written)."""
    assert win[:3].upper() == "C:\\", win
    return os.path.join(DRIVE_C, *[p for p in win[3:].split("\\") if p])


def wine_env(extra=None):
    env = dict(os.environ)
    env["PARLIN_WINEPREFIX"] = PREFIX
    env.update(extra or {})
    return env


def run_wine(program, args, timeout=TIMEOUT, env=None):
    proc = subprocess.run([winetest.WINE_RUN, program, *args], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                          timeout=timeout, env=wine_env(env))
    return proc.returncode


def reg(*args):
    """Runs reg.exe under Wine; (exit code, text as cp437)."""
    out = os.path.join(PACKAGES, "reg-out.txt")
    with open(out, "wb") as f:
        proc = subprocess.run([winetest.WINE_RUN, os.path.join(PREFIX, "drive_c", "windows", winetest.SYSTEM_DIR, "reg.exe"),
                               *args], stdout=f, stderr=subprocess.DEVNULL, timeout=60, env=wine_env())
    with open(out, "rb") as f:
        return proc.returncode, f.read().decode("cp437")


def reg_values(key):
    """All values of a key as {name: data}; None when the key is missing."""
    return parse_reg_query(*reg("query", key))


def read_link(win_path):
    out = os.path.join(PACKAGES, "lnk-out.txt")
    if os.path.exists(out):
        os.remove(out)
    code = run_wine(winetest.exe("lnkread"), [win_path, "Z:" + out.replace("/", "\\")])
    if code != 0:
        return None
    with open(out, "rb") as f:
        return dict(line.split("=", 1) for line in f.read().decode(ENC).splitlines())


def read_record(path):
    """uninstall.dat as {group: {key: value}}."""
    groups, current = {}, None
    with open(path, "rb") as f:
        for line in f.read().decode(ENC).split("\r\n"):
            if line.startswith("[") and line.endswith("]"):
                current = groups.setdefault(line[1:-1], {})
            elif " = " in line and current is not None:
                k, v = line.split(" = ", 1)
                current[k] = v
    return groups


def user_folder():
    users = [u for u in glob.glob(os.path.join(DRIVE_C, "users", "*")) if os.path.basename(u) != "Public"]
    assert len(users) == 1, users
    return os.path.basename(users[0])


def programs_menu():
    return "C:\\users\\%s\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\" % user_folder()


def desktop():
    return "C:\\users\\%s\\Desktop\\" % user_folder()


def ini(sections):
    """setup.ini text from [(group, [(key, value), ...]), ...]."""
    out = ""
    for group, keys in sections:
        out += "[%s]\r\n" % group + "".join("%s = %s\r\n" % kv for kv in keys)
    return out


class Package:
    """One setup package: setup.ini, setup.zip of program files, other files of the setup folder."""

    def __init__(self, name, sections, program_files=(), extra=()):
        os.makedirs(PACKAGES, exist_ok=True)
        self.path = os.path.join(PACKAGES, name + ".exe")
        entries = [Entry("setup.ini", ini(sections))]
        if program_files is not None:
            entries.append(Entry("setup.zip", zip_bytes(list(program_files))))
        entries += list(extra)
        write_package(self.path, entries, stub=winetest.exe("setupstub"))

    def start(self, *args, env=None):
        return subprocess.Popen([winetest.WINE_RUN, self.path, *args], stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, env=wine_env(env))

    def run(self, *args, env=None):
        proc = self.start(*args, env=env)
        code = winetest.stop(proc, TIMEOUT)
        assert code == 0, code
        return code


def clean(*win_folders):
    for folder in win_folders:
        shutil.rmtree(linux_path(folder), ignore_errors=True)


def file_bytes(win_path):
    with open(linux_path(win_path), "rb") as f:
        return f.read()


class QuietInstallTest(unittest.TestCase):
    maxDiff = None

    @classmethod
    def setUpClass(cls):
        shutil.rmtree(PACKAGES, ignore_errors=True)
        os.makedirs(PACKAGES)

    def tearDown(self):
        # No window of a failed case may stay behind for the next one.
        for title in (COPY_TITLE,):
            while winetest.answer_message_box(title, 200) is not None:
                pass

    def full_package(self, name, folder, record=None):
        tool = bin_bytes("recorder")
        files = [Entry("Tool.exe", tool, date=DATE), Entry("docs/", date=DATE),
                 Entry("docs/readme.txt", b"readme\r\n", date=(2006, 12, 31, 23, 59, 58)),
                 Entry("tools/Conv.exe", tool, date=DATE), Entry("skip.pdb", b"pdb", date=DATE),
                 Entry("regdll.dll", bin_bytes("regdll.dll"), date=DATE),
                 Entry("icon.ico", b"not really an icon", date=DATE)]
        if record is not None:
            files.append(Entry("uninstall.dat", record, date=DATE))
        tasks = [
            "0|DeskTask|Tool.exe|0||/a \"b c\"",
            "1|Sub\\MenuTask|docs\\readme.txt|-1",
            "2|Web|http://example.com/|0",
            "3|MenuWeb|http://example.com/menu|0",
            "4|StartTask|Tool.exe|2|icon.ico",
            "5|copied.txt|extra.txt|%InstallDir%data\\",
            "6|2147483649|Software\\ParlinE2E|Folder|%InstallDir%",
            "8|settings.ini|Main|Path|%InstallDir%",
            "9|%ProgDir%|regdll.dll|1",
            "10|Tool.exe|qxe|Quiet test file|0|icon.ico|0",
        ]
        sections = [
            ("Settings", [("ProgExe", "Tool.exe"), ("DefaultDir", folder), ("NoCopyExt", "pdb|")]),
            ("Info", [("Titel", "Quiet Tool"), ("Version", "1.5"), ("GUID", GUID), ("Author", "M\xfcller & S\xf6hne"),
                      ("EMail", "mail@example.com"), ("Web", "http://example.com/")]),
            ("StartMenue", [("DefaultDir", "Quiet Tool"), ("ProgLink", "Quiet Link"), ("Help", "docs\\readme.txt"),
                            ("URL", "http://example.com/"), ("Exe", "tools\\Conv.exe"), ("Unistall", "1")]),
            ("Task", [("Desktop", "1"), ("StartMenu", "1"), ("StartProg", "1")]),
            ("UserTask", [("Number", str(len(tasks)))] + [("Task%d" % (i + 1), t) for i, t in enumerate(tasks)]),
        ]
        return Package(name, sections, files, [Entry("extra.txt", b"extra file\r\n"),
                                               Entry("AfterAK.exe", bin_bytes("recorder"))])

    def remove_traces(self):
        reg("delete", UNINSTALL_KEY + GUID, "/f")
        reg("delete", "HKCU\\Software\\ParlinE2E", "/f")
        reg("delete", "HKCR\\.qxe", "/f")

    def test_full_quiet_install(self):
        folder = "C:\\qi\\Full Tool\\"
        clean("C:\\qi")
        self.remove_traces()
        menu = programs_menu() + "Quiet Tool\\"
        shutil.rmtree(linux_path(menu), ignore_errors=True)
        log = os.path.join(PACKAGES, "regdll.log")
        after = os.path.join(PACKAGES, "after.log")
        for p in (log, after):
            if os.path.exists(p):
                os.remove(p)
        pkg = self.full_package("full", folder.rstrip("\\"))
        pkg.run("/Q", env={"PARLIN_REGDLL_LOG": "Z:" + log.replace("/", "\\"),
                           "PARLIN_RECORDER_LOG": "Z:" + after.replace("/", "\\")})

        # Program files with their stored times (to the minute: the archive
        # module sets seconds 0); the skipped extension is absent.
        stamp = calendar.timegm(DATE[:5] + (0, 0, 0, 0))
        for name in ("Tool.exe", "tools\\Conv.exe", "regdll.dll"):
            self.assertEqual(int(os.stat(linux_path(folder + name)).st_mtime), stamp, name)
        self.assertEqual(int(os.stat(linux_path(folder + "docs\\readme.txt")).st_mtime),
                         calendar.timegm((2006, 12, 31, 23, 59, 0, 0, 0, 0)))
        self.assertFalse(os.path.exists(linux_path(folder + "skip.pdb")))
        self.assertEqual(file_bytes(folder + "data\\copied.txt"), b"extra file\r\n")

        # The uninstall entry, every value.
        self.assertEqual(reg_values(UNINSTALL_KEY + GUID), {
            "DisplayName": "Quiet Tool  1.5", "DisplayIcon": folder + "Tool.exe",
            "Publisher": "M\xfcller & S\xf6hne", "URLInfoAbout": "http://example.com/",
            "HelpLink": "http://example.com/", "Contact": "mail@example.com",
            "UninstallString": '"%suninstall.exe"' % folder})

        # Links, read back.
        def link(path, target, workdir, icon, index, args=""):
            got = read_link(path)
            self.assertIsNotNone(got, path)
            self.assertEqual((got["path"], got["args"], got["workdir"], got["icon"], got["index"], got["show"],
                              got["hotkey"], got["desc"]),
                             (target, args, workdir, icon, str(index), "1", "0", ""), path)

        link(desktop() + "Quiet Link.lnk", folder + "Tool.exe", folder, folder + "Tool.exe", 0)
        link(menu + "Quiet Link.lnk", folder + "Tool.exe", folder, folder + "Tool.exe", 0)
        link(menu + "Conv.lnk", folder + "tools\\Conv.exe", folder + "tools\\", folder + "tools\\Conv.exe", 0)
        link(menu + "Help.lnk", folder + "docs\\readme.txt", folder, folder + "docs\\readme.txt", 0)
        link(menu + "Uninstall.lnk", folder + "Uninstall.exe", folder, folder + "Uninstall.exe", 0)
        self.assertTrue(os.path.exists(linux_path(menu + "Homepage.lnk")))
        self.assertEqual(read_link(menu + "Homepage.lnk")["icon"], "C:\\WINDOWS\\system32\\url.dll")
        link(desktop() + "DeskTask.lnk", folder + "Tool.exe", folder, folder + "Tool.exe", 0, '/a "b c"')
        link(menu + "Sub\\MenuTask.lnk", folder + "docs\\readme.txt", folder + "docs\\",
             folder + "docs\\readme.txt", 0)

        # Task registry value, association, INI entry, register call.
        self.assertEqual(reg_values("HKCU\\Software\\ParlinE2E"), {"Folder": folder})
        self.assertEqual(reg_values("HKCR\\.qxe").get("(Default)"), "qxe_auto_file")
        self.assertEqual(reg_values("HKCR\\qxe_auto_file").get("(Default)"), "Quiet test file")
        self.assertEqual(reg_values("HKCR\\Applications\\Tool.exe\\shell\\open\\command").get("(Default)"),
                         '"%sTool.exe" "%%1"' % folder)
        self.assertIn(b"[Main]\r\nPath = " + folder.encode(ENC), file_bytes(folder + "settings.ini"))
        self.assertEqual([(k, d) for k, d, _ in read_regdll_log(log)], [("register", folder + "regdll.dll")])

        # AfterAK.exe saw the installation folder; the program was not started.
        runs = read_recorder_log(after)
        self.assertEqual([os.path.basename(r["program"].replace("\\", "/")) for r in runs], ["AfterAK.exe"])
        self.assertEqual(runs[0]["InstallDir"], folder)

        # The record.
        record = read_record(linux_path(folder + "uninstall.dat"))
        self.assertEqual(record["Settings"], {
            "ProgDir": folder, "ProgExe": "Tool.exe", "GUID": GUID, "ProgLink": "Quiet Link",
            "StartMenu": menu, "DesktopIcon": desktop() + "Quiet Link.lnk", "LoginAdmin": "0"})
        self.assertEqual(record["StartMenu"], {
            "Program": menu + "Quiet Link.lnk", "AddExe": menu + "Conv.lnk", "Help": menu + "Help.lnk",
            "Homepage": menu + "Homepage.lnk", "Uninstall": menu + "Uninstall.lnk"})
        tasks = record["UserTask"]
        self.assertEqual(tasks["Number"], "9")
        self.assertEqual([tasks["Task%d" % i].split("|")[0] for i in range(1, 10)],
                         ["0", "1", "2", "3", "4", "5", "6", "9", "10"])
        self.assertEqual(tasks["Task6"], "5|" + folder + "data\\copied.txt")
        self.assertEqual(tasks["Task7"], "6|2147483649|Software\\ParlinE2E|Folder")
        self.assertEqual(record["Language"]["OK"], "OK")
        self.assertFalse(os.path.exists(linux_path(folder + "Files")))
        self.remove_traces()

    def test_package_copy_of_the_record_is_kept_and_updated(self):
        folder = "C:\\qi\\Record\\"
        clean("C:\\qi")
        self.remove_traces()
        package_record = ("[Settings]\r\nProgName = Old Name\r\nNoDelAll = 1\r\nProgDir = C:\\old\\\r\n"
                          "[Files]\r\nFile1 = a.txt\r\n[UserTask]\r\nNumber = 50\r\n").encode(ENC)
        self.full_package("record", folder.rstrip("\\"), package_record).run("/Q")
        record = read_record(linux_path(folder + "uninstall.dat"))
        self.assertEqual(record["Settings"]["ProgName"], "Old Name")
        self.assertEqual(record["Settings"]["NoDelAll"], "1")
        self.assertEqual(record["Settings"]["ProgDir"], folder)
        self.assertEqual(record["Files"], {"File1": "a.txt"})
        self.assertEqual(record["UserTask"]["Number"], "9")
        self.remove_traces()

    def test_switches_choose_folders(self):
        clean("C:\\qi")
        self.remove_traces()
        menu = programs_menu() + "Grp\\Sub\\"
        shutil.rmtree(linux_path(programs_menu() + "Grp"), ignore_errors=True)
        self.full_package("switches", "C:\\qi\\NotThis").run("/Q", "/P=C:\\qi\\Switched\\", "/S=Grp\\Sub")
        self.assertTrue(os.path.exists(linux_path("C:\\qi\\Switched\\Tool.exe")))
        self.assertFalse(os.path.exists(linux_path("C:\\qi\\NotThis")))
        self.assertTrue(os.path.exists(linux_path(menu + "Quiet Link.lnk")))
        self.assertEqual(read_record(linux_path("C:\\qi\\Switched\\uninstall.dat"))["Settings"]["StartMenu"], menu)
        shutil.rmtree(linux_path(programs_menu() + "Grp"), ignore_errors=True)
        self.remove_traces()

    def test_empty_backslash_or_escaping_start_menu_folder_is_the_default(self):
        # A folder that would lead out of the Programs menu gives the default as well.
        for switch in ("/S=\\", "/S=", "/S=" + "..\\" * 8 + "qi\\Evil", "/S=C:\\qi\\Evil", "/S=Grp\\..\\..\\Evil"):
            clean("C:\\qi")
            self.remove_traces()
            menu = programs_menu() + "Tool\\"
            shutil.rmtree(linux_path(menu), ignore_errors=True)
            sections = [("Settings", [("ProgExe", "Tool.exe"), ("DefaultDir", "C:\\qi\\Menu")]),
                        ("Info", [("Titel", "T"), ("GUID", GUID)]),
                        ("StartMenue", [("DefaultDir", "\\")]), ("Task", [("StartMenu", "1")])]
            Package("menu", sections, [Entry("Tool.exe", b"x")]).run("/Q", switch)
            self.assertTrue(os.path.exists(linux_path(menu + "T.lnk")), switch)
            self.assertFalse(os.path.exists(linux_path(programs_menu() + "T.lnk")), switch)
            self.assertFalse(os.path.exists(linux_path("C:\\qi\\Evil")), switch)
            self.assertFalse(os.path.exists(linux_path(programs_menu() + "..\\Evil")), switch)
            shutil.rmtree(linux_path(menu), ignore_errors=True)
            self.remove_traces()

    def version_case(self, old, new, answer):
        """Installs old as w.exe, then a user task copies new over it; the
        window is answered with control answer. Returns (texts, bytes after,
        the done-records of the uninstall record)."""
        clean("C:\\qi")
        self.remove_traces()
        folder = "C:\\qi\\Ver\\"
        sections = [("Settings", [("ProgExe", "w.exe"), ("DefaultDir", folder)]),
                    ("Info", [("Titel", "Ver"), ("GUID", GUID)]),
                    ("Task", [("Desktop", "0"), ("StartMenu", "0")]),
                    ("UserTask", [("Number", "1"), ("Task1", "5|w.exe|new.exe|%InstallDir%")])]
        pkg = Package("ver", sections, [Entry("w.exe", bin_bytes(old))], [Entry("new.exe", bin_bytes(new))])
        proc = pkg.start("/Q")
        try:
            title = " Copy File  'new.exe'"
            winetest.wait_window(title, 60000)
            texts = {i: winetest.driver("text", title, i) for i in (0, 43, 44, 45, 46, 47, 48, 49, 54, 55, 56, 57, 58)}
            # The close box does nothing.
            winetest.driver("close", title)
            self.assertTrue(winetest.windows(title))
            winetest.driver("click", title, answer)
        finally:
            code = winetest.stop(proc, TIMEOUT)
        self.assertEqual(code, 0)
        tasks = read_record(linux_path(folder + "uninstall.dat")).get("UserTask", {})
        self.remove_traces()
        return texts, file_bytes(folder + "w.exe"), [v for k, v in sorted(tasks.items()) if k != "Number"]

    def language(self, lang_id):
        return {0x0409: "English", 0x0407: "German"}[lang_id]

    def test_version_window_yes_replaces(self):
        texts, after, done = self.version_case("withver1", "withver2", 57)
        self.assertEqual(texts[0], " Copy File  'new.exe'")
        self.assertEqual((texts[43], texts[44], texts[45]), ("Version:", "Language:", "Description:"))
        self.assertEqual((texts[46], texts[47], texts[48]), ("1.0.0.0", "English", "Version test program 1"))
        self.assertEqual((texts[54], texts[55], texts[56]), ("2.0.0.0", "German", "Version test program 2"))
        self.assertEqual(texts[49], "Replace the current file with this file version?")
        self.assertEqual((texts[57], texts[58]), ("Yes", "No"))
        self.assertEqual(after, bin_bytes("withver2"))
        self.assertEqual(done, ["5|C:\\qi\\Ver\\w.exe"], "the copied file is the install's")

    def test_version_window_no_keeps(self):
        texts, after, done = self.version_case("withver2", "withver1", 58)
        self.assertEqual((texts[46], texts[54]), ("2.0.0.0", "1.0.0.0"))
        self.assertEqual(after, bin_bytes("withver2"))
        self.assertEqual(done, [], "the kept file is not the uninstaller's to delete")

    def test_version_window_without_resource_shows_the_date(self):
        texts, after, done = self.version_case("recorder", "withver1", 58)
        self.assertRegex(texts[46], r"^\d{4}-\d\d-\d\d  \d\d:\d\d$")
        self.assertEqual((texts[47], texts[48]), ("--- not available ---", "--- not available ---"))
        self.assertEqual(after, bin_bytes("recorder"))
        self.assertEqual(done, [])

    def test_refused_install_folders(self):
        user = "C:\\users\\%s" % user_folder()
        # The system's own folders (both program folders of a 64-bit system,
        # whichever the installer's own %ProgramFiles% is), also in their short
        # form, and anything below the Windows folder.
        for folder in ("C:\\", "C:\\windows", "C:\\Program Files", "\\\\server\\share", "C:\\PROG~FBU", "C:\\PROG~5P2",
                       "C:\\Program Files (x86)", "C:\\ProgramData", "C:\\users", user, "C:\\users\\Public",
                       user + "\\AppData", user + "\\AppData\\Local", user + "\\AppData\\Roaming",
                       "C:\\windows\\system32\\drivers", "C:\\windows\\temp\\"):
            clean("C:\\qi")
            self.remove_traces()
            sections = [("Settings", [("ProgExe", "Tool.exe"), ("DefaultDir", "C:\\qi\\x")]),
                        ("Info", [("Titel", "Refused"), ("GUID", GUID)]),
                        ("Task", [("Desktop", "1")]),
                        ("UserTask", [("Number", "1"), ("Task1", "6|2147483649|Software\\ParlinE2E|V|x")])]
            pkg = Package("refused", sections, [Entry("refused-marker.txt", b"x")])
            proc = pkg.start("/Q", "/P=" + folder)
            try:
                text = winetest.answer_message_box(COPY_TITLE, 60000)
            finally:
                code = winetest.stop(proc, TIMEOUT)
            self.assertEqual(text, COPY_TEXT, folder)
            self.assertEqual(code, 0)
            self.assertFalse(os.path.exists(linux_path("C:\\qi\\x\\refused-marker.txt")))
            if folder.startswith("C:"):
                self.assertFalse(os.path.exists(os.path.join(linux_path(folder), "refused-marker.txt")), folder)
            for short_named in ("C:\\Program Files", "C:\\Program Files (x86)"):
                self.assertFalse(os.path.exists(linux_path(short_named + "\\refused-marker.txt")), folder)
            self.assertIsNone(reg_values("HKCU\\Software\\ParlinE2E"), folder)
            self.assertIsNone(reg_values(UNINSTALL_KEY + GUID), folder)
            self.assertFalse(os.path.exists(linux_path(desktop() + "Refused.lnk")))

    def test_hostile_package_leaves_nothing_outside(self):
        clean("C:\\qi")
        self.remove_traces()
        folder = "C:\\qi\\Hostile\\"
        tasks = ["6|5|Software\\ParlinE2E|V|x", "6|2147483653|Software\\ParlinE2E|V|x", "6|2147483649||V|x",
                 "5|evil1.txt|extra.txt|", "5|evil2.txt|extra.txt|relative\\", "10|Tool.exe||Nothing|0||0"]
        sections = [("Settings", [("ProgExe", "Tool.exe"), ("DefaultDir", folder)]),
                    ("Info", [("Titel", "Hostile"), ("GUID", GUID)]),
                    ("UserTask", [("Number", str(len(tasks)))] + [("Task%d" % (i + 1), t)
                                                                  for i, t in enumerate(tasks)])]
        # A copy target that is not a full path lies below Program Files:
        # allowed, and recorded for the uninstaller.
        strays = [winetest.PROGRAM_FILES + "evil1.txt", winetest.PROGRAM_FILES + "relative\\evil2.txt"]
        for stray in strays:
            if os.path.exists(linux_path(stray)):
                os.remove(linux_path(stray))
        pkg = Package("hostile", sections, [Entry("Tool.exe", b"x"), Entry("../escape.txt", b"x")],
                      [Entry("extra.txt", b"x")])
        proc = pkg.start("/Q")
        try:
            # The entry that would leave the folder is not written: one copy box.
            self.assertEqual(winetest.answer_message_box(COPY_TITLE, 60000), COPY_TEXT)
        finally:
            code = winetest.stop(proc, TIMEOUT)
        self.assertEqual(code, 0)
        # Where a relative or escaping path would land: beside the install
        # folder, the drive's root, the installer's current folder, the
        # package's folder and the user's temporary folder.
        places = [linux_path("C:\\qi"), PACKAGES, os.path.join(DRIVE_C, "users", user_folder(), "Temp")]
        for name in ("escape.txt", "evil1.txt", "evil2.txt"):
            for place in places:
                self.assertEqual(glob.glob(os.path.join(place, "**", name), recursive=True), [], (place, name))
            for top in (DRIVE_C, os.getcwd()):
                self.assertFalse(os.path.exists(os.path.join(top, name)), (top, name))
        for stray in strays:
            self.assertTrue(os.path.exists(linux_path(stray)), stray)
            os.remove(linux_path(stray))
        self.assertIsNone(reg_values("HKCU\\Software\\ParlinE2E"))
        self.assertEqual(read_record(linux_path(folder + "uninstall.dat"))["UserTask"],
                         {"Number": "2", "Task1": "5|" + strays[0], "Task2": "5|" + strays[1]})
        self.remove_traces()

    def test_refused_folder_still_runs_the_steps_after_the_install(self):
        # AfterAK.exe runs (without the refused folder in InstallDir), the
        # setup folder goes; nothing is installed.
        self.remove_traces()
        after = os.path.join(PACKAGES, "refused-after.log")
        if os.path.exists(after):
            os.remove(after)
        temp = os.path.join(DRIVE_C, "users", user_folder(), "Temp")
        before = set(glob.glob(os.path.join(temp, "{*}")))
        sections = [("Settings", [("ProgExe", "Tool.exe"), ("DefaultDir", "C:\\qi\\x")]),
                    ("Info", [("Titel", "Refused After"), ("GUID", GUID)]), ("Task", [("Reboot", "1")])]
        pkg = Package("refusedafter", sections, [Entry("refused-marker.txt", b"x")],
                      [Entry("AfterAK.exe", bin_bytes("recorder"))])
        proc = pkg.start("/Q", "/P=C:\\windows", env={"PARLIN_RECORDER_LOG": "Z:" + after.replace("/", "\\")})
        try:
            text = winetest.answer_message_box(COPY_TITLE, 60000)
        finally:
            code = winetest.stop(proc, TIMEOUT)
        self.assertEqual((text, code), (COPY_TEXT, 0))
        runs = read_recorder_log(after)
        self.assertEqual([os.path.basename(r["program"].replace("\\", "/")) for r in runs], ["AfterAK.exe"])
        self.assertNotIn("windows", (runs[0]["InstallDir"] or "").lower())
        self.assertFalse(os.path.exists(linux_path("C:\\windows\\refused-marker.txt")))
        self.assertIsNone(reg_values(UNINSTALL_KEY + GUID))
        self.assertEqual(set(glob.glob(os.path.join(temp, "{*}"))) - before, set())

    def test_link_tasks_with_empty_names_make_no_link(self):
        folder = "C:\\qi\\EmptyLinks\\"
        clean("C:\\qi")
        self.remove_traces()
        menu = programs_menu() + "Empty Links\\"
        shutil.rmtree(linux_path(menu), ignore_errors=True)
        tasks = ["|||||", "0||Tool.exe", "0|.lnk|Tool.exe", "4||Tool.exe", "1||Tool.exe", "1|Sub\\|Tool.exe",
                 "2||http://example.com/", "3|.lnk|http://example.com/", "0|Named|Tool.exe"]
        sections = [("Settings", [("ProgExe", "Tool.exe"), ("DefaultDir", folder)]),
                    ("Info", [("Titel", "Empty Links"), ("GUID", GUID)]),
                    ("Task", [("Desktop", "0"), ("StartMenu", "1")]),
                    ("UserTask", [("Number", str(len(tasks)))] + [("Task%d" % (i + 1), t)
                                                                  for i, t in enumerate(tasks)])]
        startup = os.path.join(DRIVE_C, "users", user_folder(), "AppData", "Roaming", "Microsoft", "Windows",
                               "Start Menu", "Programs", "Startup")
        places = (linux_path(desktop()), linux_path(menu), startup)

        def empty_links():
            return [os.path.join(root, f) for place in places for root, _, files in os.walk(place) for f in files
                    if f == ".lnk"]

        for stray in empty_links():  # of an earlier run that failed
            os.remove(stray)
        Package("emptylinks", sections, [Entry("Tool.exe", b"x")]).run("/Q")
        self.assertEqual(empty_links(), [])
        # The named link is made and is the only task recorded.
        self.assertTrue(os.path.exists(linux_path(desktop() + "Named.lnk")))
        self.assertEqual(read_record(linux_path(folder + "uninstall.dat"))["UserTask"],
                         {"Number": "1", "Task1": "0|" + desktop() + "Named.lnk"})
        os.remove(linux_path(desktop() + "Named.lnk"))
        shutil.rmtree(linux_path(menu), ignore_errors=True)
        self.remove_traces()


class DamagedPackageTest(unittest.TestCase):
    """The setup program's own package with an entry that cannot be unpacked:
    the box, and no install at all, quiet or with the wizard."""

    FOLDER = "C:\\qi\\Damaged\\"
    TITLE = "Damaged Tool"

    def package(self, name, damaged):
        files = zip_bytes([Entry("Tool.exe", b"tool program " * 500, date=DATE)])
        setup = ini([("Settings", [("ProgExe", "Tool.exe"), ("DefaultDir", self.FOLDER)]),
                     ("Info", [("Titel", self.TITLE), ("Version", "1.0"), ("GUID", GUID)]),
                     ("StartMenue", [("DefaultDir", self.TITLE)]),
                     ("Task", [("Desktop", "1"), ("StartMenu", "1")])])
        path = os.path.join(PACKAGES, name + ".exe")
        write_package(path, [Entry("setup.ini", setup), damaged(files),
                             Entry("AfterAK.exe", bin_bytes("recorder"))], stub=winetest.exe("setupstub"))
        return path

    def test_damaged_package_installs_nothing(self):
        os.makedirs(PACKAGES, exist_ok=True)
        cases = {
            "bad CRC": lambda data: Entry("setup.zip", data, bad_crc=True),
            "data cut short": lambda data: Entry("setup.zip", data, declared_size=len(data) + 1000),
            "deflate data breaks off": lambda data: Entry("setup.zip", data, method=DEFLATED, damaged=True),
        }
        temp = os.path.join(DRIVE_C, "users", user_folder(), "Temp")
        after = os.path.join(PACKAGES, "damaged-after.log")
        menu = programs_menu() + self.TITLE + "\\"
        for what, damaged in cases.items():
            for switches in (["/Q"], []):
                with self.subTest(what=what, switches=switches):
                    self.remove_traces()
                    if os.path.exists(after):
                        os.remove(after)
                    before = set(glob.glob(os.path.join(temp, "{*}")))
                    path = self.package("damaged", damaged)
                    proc = subprocess.Popen([winetest.WINE_RUN, path, *switches], stdout=subprocess.DEVNULL,
                                            stderr=subprocess.DEVNULL,
                                            env=wine_env({"PARLIN_RECORDER_LOG": "Z:" + after.replace("/", "\\")}))
                    text = None
                    try:
                        text = winetest.answer_message_box(COPY_TITLE, 30000)
                    finally:
                        # Without the box the run went on (a wizard waits): ended at once.
                        code = winetest.stop(proc, TIMEOUT if text is not None else 5)
                    self.assertEqual((text, code), (COPY_TEXT, 0))
                    self.assertFalse(os.path.exists(linux_path(self.FOLDER)))
                    self.assertIsNone(reg_values(UNINSTALL_KEY + GUID))
                    self.assertFalse(os.path.exists(linux_path(desktop() + self.TITLE + ".lnk")))
                    self.assertFalse(os.path.exists(linux_path(menu)))
                    self.assertEqual(read_recorder_log(after), [])
                    self.assertEqual(set(glob.glob(os.path.join(temp, "{*}"))) - before, set())
        self.remove_traces()

    def remove_traces(self):
        """What a run that went on anyway leaves behind."""
        clean("C:\\qi")
        reg("delete", UNINSTALL_KEY + GUID, "/f")
        link = linux_path(desktop() + self.TITLE + ".lnk")
        if os.path.exists(link):
            os.remove(link)
        shutil.rmtree(linux_path(programs_menu() + self.TITLE), ignore_errors=True)


class HostileArchiveTest(unittest.TestCase):
    """Program archives made to break the extraction: names longer than the
    old 100-byte cut, a setup.zip that cannot be read, damaged entries over
    files that are already installed."""
    FOLDER = "C:\\qi\\Archive\\"

    def setUp(self):
        os.makedirs(PACKAGES, exist_ok=True)
        clean("C:\\qi")

    def tearDown(self):
        while winetest.answer_message_box(COPY_TITLE, 200) is not None:
            pass

    def package(self, name, program_files=(), extra=()):
        sections = [("Settings", [("ProgExe", "prog.exe"), ("DefaultDir", self.FOLDER)]),
                    ("Info", [("Titel", "Hostile Archive"), ("GUID", GUID)]),
                    ("StartMenue", []), ("Task", [("NoUninstall", "1"), ("Desktop", "0"), ("StartMenu", "0")])]
        return Package(name, sections, program_files, extra)

    def install_with_box(self, pkg):
        """Runs pkg quietly; the text of the copy-error box (None when none came) and the exit code."""
        proc = pkg.start("/Q")
        try:
            text = winetest.answer_message_box(COPY_TITLE, 60000)
        finally:
            code = winetest.stop(proc, TIMEOUT)
        return text, code

    def tree(self):
        """Every file below the installation folder with its bytes."""
        top = linux_path(self.FOLDER)
        out = {}
        for root, _, files in os.walk(top):
            for f in files:
                with open(os.path.join(root, f), "rb") as fh:
                    out[os.path.relpath(os.path.join(root, f), top)] = fh.read()
        return out

    def test_long_names_are_kept_whole(self):
        program = "bin/" + "L" * 92 + ".exe"  # 100 bytes
        self.package("longnames", [Entry(program, b"program bytes"), Entry(program + ".config", b"<config/>")]).run("/Q")
        self.assertEqual(self.tree(), {program: b"program bytes", program + ".config": b"<config/>"})

    def test_a_name_beyond_the_path_limit_is_refused(self):
        too_long = "bin/" + "N" * 250 + ".txt"
        pkg = self.package("toolong", [Entry("prog.exe", b"x"), Entry(too_long, b"cut"), Entry("after.txt", b"a")])
        self.assertEqual(self.install_with_box(pkg), (COPY_TEXT, 0))
        self.assertEqual(self.tree(), {"prog.exe": b"x", "after.txt": b"a"})

    def test_a_setup_zip_that_cannot_be_read_is_a_failed_copy(self):
        whole = zip_bytes([Entry("prog.exe", b"x"), Entry("second.txt", b"y")])
        second = whole.index(b"PK\x01\x02", whole.index(b"PK\x01\x02") + 1)
        cases = {"end record cut off": whole[:-22], "empty file": b"", "no archive": b"not a zip " * 10,
                 "second directory entry broken": whole[:second] + b"XX" + whole[second + 2:]}
        for what, data in cases.items():
            with self.subTest(what):
                clean("C:\\qi")
                pkg = self.package("badzip", None, [Entry("setup.zip", data)])
                self.assertEqual(self.install_with_box(pkg), (COPY_TEXT, 0))
                self.assertEqual(set(self.tree()) - {"prog.exe"}, set())

    def test_a_damaged_entry_leaves_the_installed_file_as_it_was(self):
        good = {"stored.bin": b"good stored", "deflated.bin": b"good deflated",
                "short-stored.bin": b"good short", "short-deflated.bin": b"good short deflated", "keep.txt": b"k"}
        self.package("good", [Entry(n, d) for n, d in good.items()]).run("/Q")
        self.assertEqual(self.tree(), good)

        data = b"damaged data " * 2000
        damaged = [
            Entry("stored.bin", data, bad_crc=True),
            Entry("deflated.bin", data, method=DEFLATED, damaged=True),
            # The data ends before the stored size, and the CRC is wrong.
            Entry("short-stored.bin", data, declared_size=len(data) + 1000, bad_crc=True),
            Entry("short-deflated.bin", data, method=DEFLATED, declared_size=len(data) + 1000, bad_crc=True),
            Entry("new.bin", data, method=DEFLATED, damaged=True),
            Entry("keep.txt", b"new k"),
        ]
        self.assertEqual(self.install_with_box(self.package("damaged", damaged)), (COPY_TEXT, 0))
        # The good files unchanged, no damaged file new, no temporary file left.
        self.assertEqual(self.tree(), dict(good, **{"keep.txt": b"new k"}))


if __name__ == "__main__":
    unittest.main(verbosity=2)
