"""End-to-end tests of the uninstaller under Wine: an installed state written
by hand (files, links, registry values, associations, the uninstall record as
the installer writes it), then uninstall.exe started from the program folder
and answered through its window by control number; afterwards the prefix is
compared with what was there before: nothing recorded is left, nothing
unrecorded is gone, and the self-delete batch leaves nothing behind."""
# ctest time-out: 600
import os
import shutil
import subprocess
import sys
import time
import unittest

import winetest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "setup"))
from setuptest import read_recorder_log, read_regdll_log  # noqa: E402

WINE = "/usr/lib/wine/wine64"
ENC = "cp1252"
GUID = "{5E1F0A2B-7C3D-4E5F-8091-A2B3C4D5E6F7}"
OTHER = "{00000000-1111-2222-3333-444444444444}"
UNINST = r"Software\Microsoft\Windows\CurrentVersion\Uninstall"
FILEEXTS = r"Software\Microsoft\Windows\CurrentVersion\Explorer\FileExts"
OK, CANCEL, READY, DELETE_ALL = 5, 6, 7, 10


def prefix():
    return os.path.join(winetest.BUILD, "wineprefix")


def host(path):
    """The Linux path of a C:\\ path of the prefix."""
    assert path[:3].upper() == "C:\\"
    return os.path.join(prefix(), "drive_c", *path[3:].rstrip("\\").split("\\"))


def wine_env(extra=None):
    env = dict(os.environ)
    env.update({"WINEPREFIX": prefix(), "WINEARCH": "win64", "WINEDEBUG": "-all", "LANG": "C.UTF-8",
                "WINEDLLOVERRIDES": "winemenubuilder.exe=d;mscoree=d;mshtml=d",
                "HOME": os.path.join(winetest.BUILD, "winehome")})
    env.update(extra or {})
    return env


def wine(program, *args, timeout=60):
    """Runs one of Wine's system programs (regedit, cmd, reg); for 32-bit
    programs the one of their system folder, so that it works in their
    registry view."""
    if winetest.SYSTEM_DIR != "system32":
        program = "C:\\windows\\%s\\%s.exe" % (winetest.SYSTEM_DIR, program)
    return subprocess.run([WINE, program, *args], env=wine_env(), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                          stdin=subprocess.DEVNULL, timeout=timeout)


def write(path, data):
    os.makedirs(os.path.dirname(host(path)), exist_ok=True)
    with open(host(path), "wb") as f:
        f.write(data.encode(ENC) if isinstance(data, str) else data)


def reg_import(rows):
    """rows: (root\\key, name or None for the default, value)."""
    lines = ["REGEDIT4", ""]
    for key, name, value in rows:
        lines.append("[%s]" % key)
        v = value.replace("\\", "\\\\").replace('"', '\\"')
        lines.append('%s="%s"' % ('@' if name is None else '"%s"' % name, v))
        lines.append("")
    write("C:\\uninst_seed.reg", "\r\n".join(lines) + "\r\n")
    wine("regedit", "/S", "C:\\uninst_seed.reg")
    os.remove(host("C:\\uninst_seed.reg"))


def reg_present(items):
    """items: (root\\key, name or None for the key itself, or "" for the
    default value). Returns the list of booleans, from one cmd run."""
    lines = ["@echo off"]
    for i, (key, name) in enumerate(items):
        what = "" if name is None else (' /ve' if name == "" else ' /v "%s"' % name)
        # Wine's cmd runs the "||" branch after a successful "&&" one: the
        # exit status is echoed on a line of its own instead.
        lines.append('reg query "%s"%s >nul 2>&1' % (key, what))
        lines.append('echo R%d_%%ERRORLEVEL%%' % i)
    write("C:\\uninst_query.bat", "\r\n".join(lines) + "\r\n")
    out = wine("cmd", "/c", "C:\\uninst_query.bat").stdout.decode("cp437", "replace").split()
    os.remove(host("C:\\uninst_query.bat"))
    found = {}
    for i, (key, name) in enumerate(items):
        if name == "":
            # Wine's reg reports a key's unset default value as present, "(value not set)".
            proc = wine("reg", "query", key, "/ve")
            found[i] = proc.returncode == 0 and b"(value not set)" not in proc.stdout
    for token in out:
        index, _, status = token[1:].partition("_")
        if token[:1] == "R" and index.isdigit() and items[int(index)][1] != "":
            found[int(index)] = status == "0"
    return [found.get(i) for i in range(len(items))]


def menu():
    """The test's folder in the user's Programs menu: the start-menu folders
    that the uninstaller may remove lie below a Programs menu."""
    users = [u for u in os.listdir(host("C:\\users")) if u != "Public"]
    assert len(users) == 1, users
    return "C:\\users\\%s\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\uninst_menu" % users[0]


def record(folder, name, tasks, files, dirs, extra_settings=""):
    """The uninstall record as the installer writes it, plus the package's lists."""
    text = ("[Settings]\r\nProgDir = %s\r\nProgExe = Tool.exe\r\nGUID = %s\r\nProgLink = Tool\r\n"
            "StartMenu = %s\\%s\\\r\nDesktopIcon = C:\\uninst_desk\\%s.lnk\r\nLoginAdmin = 0\r\n"
            "ProgName = %s\r\nVersion = 1.0\r\n%s"
            "[Language]\r\nTitel = Programm entfernen\r\n"
            "[StartMenu]\r\nProgram = %s\\%s\\Tool.lnk\r\nAddExe = \r\nHelp = \r\nHomepage = \r\n"
            "Uninstall = %s\\%s\\Uninstall.lnk\r\n"
            % (folder, GUID, menu(), name, name, name, extra_settings, menu(), name, menu(), name))
    text += "[UserTask]\r\nNumber = %d\r\n" % len(tasks)
    text += "".join("Task%d = %s\r\n" % (i + 1, t) for i, t in enumerate(tasks))
    text += "[Files]\r\n" + "".join("F%d = %s\r\n" % (i, v) for i, v in enumerate(files))
    text += "[Dirs]\r\n" + "".join("D%d = %s\r\n" % (i, v) for i, v in enumerate(dirs))
    write(folder + "uninstall.dat", text)


def exists(path):
    return os.path.lexists(host(path))


def tree(path):
    """Every file below a C:\\ folder with its content, every folder as None."""
    found = {}
    for top, dirs, files in os.walk(host(path)):
        for d in dirs:
            found[os.path.relpath(os.path.join(top, d), host(path))] = None
        for f in files:
            with open(os.path.join(top, f), "rb") as data:
                found[os.path.relpath(os.path.join(top, f), host(path))] = data.read()
    return found


def user_environment(name):
    """The user's environment value in the registry as (type, data), None when unset."""
    proc = wine("reg", "query", "HKCU\\Environment", "/v", name)
    for line in proc.stdout.decode("cp437", "replace").splitlines() if proc.returncode == 0 else []:
        parts = line.strip().split(None, 2)
        if len(parts) == 3 and parts[0].lower() == name.lower():
            return parts[1], parts[2]
    return None


def set_user_environment(name, value):
    """value: (type, data) as user_environment gives it, or None to remove it."""
    if value is None:
        wine("reg", "delete", "HKCU\\Environment", "/v", name, "/f")
    else:
        wine("reg", "add", "HKCU\\Environment", "/v", name, "/t", value[0], "/d", value[1], "/f")


class Uninstaller(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        winetest.driver("list", "no such window")  # makes the prefix ready
        wine("reg", "add", "HKCU\\Software\\Wine\\X11 Driver", "/v", "Managed", "/d", "N", "/f")

    def setUp(self):
        for d in ("C:\\uninst_desk", "C:\\uninst_shared", "C:\\uninst", menu(), "C:\\rt", "C:\\PWNED",
                  "C:\\uninst_tmp"):
            shutil.rmtree(host(d), ignore_errors=True)
        if os.path.exists(host("C:\\~~uninst.bat")):
            os.remove(host("C:\\~~uninst.bat"))

    def install(self, folder, name, tasks=(), files=None, dirs=None, extra_settings=""):
        """The installed state: program folder with the uninstaller, links, tasks' effects."""
        self.mkfolder(folder)
        shutil.copy(winetest.exe("uninstall"), host(folder + "Uninstall.exe"))
        write(folder + "Tool.exe", "tool")
        write(folder + "help.htm", "<p>help</p>")
        write(folder + "data\\state.txt", "state")
        write("%s\\%s\\Tool.lnk" % (menu(), name), "link")
        write("%s\\%s\\Uninstall.lnk" % (menu(), name), "link")
        write("C:\\uninst_desk\\%s.lnk" % name, "link")
        record(folder, name, list(tasks), files if files is not None else ["Tool.exe", "help.htm", "data\\state.txt"],
               dirs if dirs is not None else ["data\\"], extra_settings)
        reg_import([
            ("HKEY_LOCAL_MACHINE\\%s\\%s" % (UNINST, GUID), "DisplayName", name),
            ("HKEY_LOCAL_MACHINE\\%s\\%s" % (UNINST, GUID), "UninstallString", '"%suninstall.exe"' % folder),
            ("HKEY_LOCAL_MACHINE\\%s\\%s" % (UNINST, GUID), "HelpLink", "http://example.invalid/"),
            ("HKEY_CURRENT_USER\\SOFTWARE\\Ambrisk\\%s" % GUID, "InstallDir", folder),
        ])

    def mkfolder(self, folder):
        os.makedirs(host(folder), exist_ok=True)

    def run_uninstaller(self, folder, title, buttons, env=None, box=None):
        """Starts the uninstaller, presses the buttons in order, answers the
        message box with the title box (returns its text), waits for its end."""
        proc = subprocess.Popen([winetest.WINE_RUN, host(folder + "Uninstall.exe")],
                                env=wine_env(dict(env or {}, PARLIN_WINEPREFIX=prefix())), cwd=host(folder),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
        try:
            if buttons:
                winetest.wait_window(title)
            for b in buttons:
                if b == READY:
                    winetest.wait_until(lambda: winetest.driver("state", title, READY).split()[:2] == ["1", "1"],
                                        60, 0.1, "the Ready button")
                winetest.driver("click", title, b)
            text = winetest.answer_message_box(box) if box else None
            self.assertTrue(text is not None or not box, "no message box " + repr(box))
            self.assertEqual(proc.wait(timeout=60), 0)
            return text
        finally:
            if proc.poll() is None:
                winetest.kill(proc)

    def wait_gone(self, *paths):
        winetest.wait_until(lambda: not any(exists(p) for p in paths), 30, 0.1,
                            "self-delete of " + ", ".join(paths))

    def test_normal_removal_with_awkward_folder_name(self):
        folder = "C:\\uninst\\Tool a&b %PATH% 100% \xe4\xf6\\"
        name = "Tool A"
        self.mkfolder(folder)
        shutil.copy(os.path.join(winetest.BIN, "regdll.dll"), host(folder + "reg dll.dll"))
        write("C:\\uninst_shared\\copied.txt", "copied")
        write("C:\\uninst_shared\\other.txt", "not ours")
        write("C:\\uninst_shared\\cfg.ini", "[Main]\r\nKey=Value\r\n")
        write("C:\\uninst_desk\\Extra.lnk", "link")
        tasks = [
            "0|C:\\uninst_desk\\Extra.lnk",
            "5|C:\\uninst_shared\\copied.txt",
            "6|2147483649|Software\\UninstTest\\Vals|Ours",
            "6|-2147483647|Software\\UninstTest\\Solo|Only",
            "9|C:\\uninst_shared\\|%sreg dll.dll" % folder,
            "10|tlx|Tool.exe",
        ]
        self.install(folder, name, tasks, files=["Tool.exe", "help.htm", "data\\state.txt", "reg dll.dll"],
                     dirs=["data\\", "..\\..\\uninst_shared\\"])
        classes = "HKEY_CLASSES_ROOT"
        reg_import([
            ("HKEY_CURRENT_USER\\Software\\UninstTest\\Vals", "Ours", "1"),
            ("HKEY_CURRENT_USER\\Software\\UninstTest\\Vals", "Theirs", "2"),
            ("HKEY_CURRENT_USER\\Software\\UninstTest\\Solo", "Only", "3"),
            (classes + "\\Applications\\Tool.exe\\shell\\open\\command", None, '"%sTool.exe" "%%1"' % folder),
            (classes + "\\.tlx", None, "tlx_auto_file"),
            (classes + "\\.tlx", "Content Type", "text/x-tool"),
            (classes + "\\tlx_auto_file", None, "Tool file"),
            (classes + "\\tlx_auto_file\\DefaultIcon", None, folder + "Tool.exe,0"),
            ("HKEY_CURRENT_USER\\%s\\.tlx" % FILEEXTS, "Application", "Tool.exe"),
            (classes + "\\.pre", None, "pre_file"),
            (classes + "\\pre_file\\shell\\open\\command", None, '"C:\\pre\\pre.exe" "%1"'),
        ])
        log = host("C:\\uninst_shared\\regdll.log")
        self.run_uninstaller(folder, " " + name, [OK, READY], {"PARLIN_REGDLL_LOG": "C:\\uninst_shared\\regdll.log"})

        self.wait_gone(folder + "Uninstall.exe", folder, "C:\\~~uninst.bat")
        for gone in (menu() + "\\Tool A", "C:\\uninst_desk\\Tool A.lnk", "C:\\uninst_desk\\Extra.lnk",
                     "C:\\uninst_shared\\copied.txt"):
            self.assertFalse(exists(gone), gone)
        for kept in ("C:\\uninst_shared\\other.txt", "C:\\uninst_shared\\cfg.ini", menu()):
            self.assertTrue(exists(kept), kept)
        with open(host("C:\\uninst_shared\\cfg.ini"), "rb") as f:
            self.assertEqual(f.read(), b"[Main]\r\nKey=Value\r\n")
        self.assertEqual([c[0] for c in read_regdll_log(log)], ["unregister"])
        hkcu, hkcr = "HKCU\\Software\\UninstTest", "HKCR"
        checks = [
            ((hkcu + "\\Vals", "Ours"), False), ((hkcu + "\\Vals", "Theirs"), True), ((hkcu + "\\Solo", None), False),
            ((hkcr + "\\Applications\\Tool.exe", None), False), ((hkcr + "\\tlx_auto_file", None), False),
            ((hkcr + "\\.tlx", ""), False), ((hkcr + "\\.tlx", "Content Type"), True),
            (("HKCU\\%s\\.tlx" % FILEEXTS, None), False),
            ((hkcr + "\\.pre", ""), True), ((hkcr + "\\pre_file\\shell\\open\\command", ""), True),
            (("HKLM\\%s\\%s" % (UNINST, GUID), None), False),
            (("HKCU\\SOFTWARE\\Ambrisk\\%s" % GUID, "InstallDir"), True),  # only delete-all removes the tool key
        ]
        self.assertEqual(reg_present([c[0] for c in checks]), [c[1] for c in checks])

    def test_delete_all_with_user_files_and_shared_vendor_key(self):
        folder = "C:\\uninst\\My Tool\\"
        name = "Tool B"
        self.mkfolder(folder)
        write(folder + "notes.txt", "user file")
        write(folder + "keep\\mine.txt", "unlisted subfolder")
        reg_import([("HKEY_CURRENT_USER\\SOFTWARE\\Ambrisk\\%s" % OTHER, "InstallDir", "C:\\other\\")])
        self.install(folder, name)
        self.run_uninstaller(folder, " " + name, [DELETE_ALL, OK, READY])
        self.wait_gone(folder + "Uninstall.exe", "C:\\~~uninst.bat")
        self.assertEqual(sorted(os.listdir(host(folder))), ["keep"])
        checks = [(("HKCU\\SOFTWARE\\Ambrisk\\%s" % GUID, None), False),
                  (("HKCU\\SOFTWARE\\Ambrisk\\%s" % OTHER, "InstallDir"), True),
                  (("HKLM\\%s\\%s" % (UNINST, GUID), None), False)]
        self.assertEqual(reg_present([c[0] for c in checks]), [c[1] for c in checks])
        wine("reg", "delete", "HKCU\\SOFTWARE\\Ambrisk\\" + OTHER, "/f")

    def test_normal_removal_keeps_user_file_and_undoes_200_tasks(self):
        folder = "C:\\uninst\\Two hundred\\"
        name = "Tool C"
        self.mkfolder(folder)
        write(folder + "notes.txt", "user file")
        tasks = []
        for i in range(1, 201):
            write("C:\\uninst_shared\\t%d.lnk" % i, "x")
            tasks.append("4|C:\\uninst_shared\\t%d.lnk" % i)
        self.install(folder, name, tasks)
        self.run_uninstaller(folder, " " + name, [OK, READY])
        self.wait_gone(folder + "Uninstall.exe", "C:\\~~uninst.bat")
        self.assertEqual(sorted(os.listdir(host(folder))), ["notes.txt"])
        self.assertEqual(os.listdir(host("C:\\uninst_shared")), [])

    def test_cancel_and_companion_exit_1_change_nothing(self):
        folder = "C:\\uninst\\Companion\\"
        name = "Tool D"
        self.mkfolder(folder)
        self.install(folder, name)
        self.run_uninstaller(folder, " " + name, [CANCEL])
        os.makedirs(host("C:\\uninst_shared"))
        shutil.copy(winetest.exe("recorder"), host(folder + "Uninstall1.exe"))
        write(folder + "Uninstall1.exe.code", "1")
        self.run_uninstaller(folder, None, [], {"PARLIN_RECORDER_LOG": "C:\\uninst_shared\\rec.log"})
        self.assertEqual([r["exit"] for r in read_recorder_log(host("C:\\uninst_shared\\rec.log"))], [1])
        for kept in (folder + "Tool.exe", folder + "uninstall.dat", menu() + "\\Tool D\\Tool.lnk",
                     "C:\\uninst_desk\\Tool D.lnk"):
            self.assertTrue(exists(kept), kept)
        self.assertEqual(reg_present([("HKLM\\%s\\%s" % (UNINST, GUID), None)]), [True])

    def test_folder_names_the_batch_cannot_hold_run_nothing(self):
        # Curly quotes, a per-mille sign and a euro sign turn into '"', '%' and
        # '?' in the OEM code page that cmd reads the batch in.
        for i, leaf in enumerate(("a\u201c & md PWNED & \u201cb", "p\u2030PATH\u2030q", "e\u20ac x")):
            folder = "C:\\rt\\b%d\\%s\\" % (i, leaf)
            name = "Tool I%d" % i
            self.install(folder, name)
            self.run_uninstaller(folder, " " + name, [OK, READY])
            self.wait_gone(folder + "Uninstall.exe", folder, "C:\\~~uninst.bat")
            for pwned in ("C:\\PWNED", "C:\\rt\\PWNED", "C:\\rt\\b%d\\PWNED" % i):
                self.assertFalse(exists(pwned), pwned)
            self.assertNotIn(leaf, os.listdir(host("C:\\rt\\b%d" % i)))

    def test_directory_links_are_removed_as_links(self):
        # A [Dirs] value naming a directory link in its normal form (closing
        # backslash), and a link met while walking a listed folder: neither is
        # entered, their target keeps every file.
        target = "C:\\uninst_shared\\target"
        write(target + "\\precious.txt", "keep")
        write(target + "\\sub\\deep.txt", "keep")
        for mode, buttons in (("normal", [OK, READY]), ("delete-all", [DELETE_ALL, OK, READY])):
            folder = "C:\\uninst\\Linked %s\\" % mode
            name = "Tool L " + mode
            self.install(folder, name, dirs=["topdirlink\\", "data\\"])
            os.symlink(host(target), host(folder + "topdirlink"), target_is_directory=True)
            os.symlink(host(target), host(folder + "data\\inner"), target_is_directory=True)
            self.run_uninstaller(folder, " " + name, buttons)
            self.wait_gone(folder + "Uninstall.exe", "C:\\~~uninst.bat")
            for kept in (target + "\\precious.txt", target + "\\sub\\deep.txt"):
                self.assertTrue(exists(kept), (mode, kept))
            # Wine cannot remove a link made on the host (RemoveDirectory sees
            # the target, "not empty"); where the link stays, it is still a link.
            for link in ("topdirlink", "data\\inner"):
                self.assertTrue(not exists(folder + link) or os.path.islink(host(folder + link)), (mode, link))

    def test_record_paths_through_a_link_inside_the_folder_remove_nothing_outside(self):
        # "data" in the program folder is a link to a folder outside; the
        # record names files and folders through it. The outside folder keeps
        # everything, in normal and in delete-all removal.
        outside = "C:\\uninst_shared\\outside"
        write(outside + "\\victim.txt", "keep")
        write(outside + "\\sub\\deep.txt", "keep")
        for mode, buttons in (("normal", [OK, READY]), ("delete-all", [DELETE_ALL, OK, READY])):
            folder = "C:\\uninst\\Through %s\\" % mode
            name = "Tool T " + mode
            self.install(folder, name, files=["Tool.exe", "data\\victim.txt", "data\\sub\\deep.txt",
                                              "help.htm\\..\\data\\victim.txt"],
                         dirs=["data\\sub\\", "data\\"])
            shutil.rmtree(host(folder + "data"))
            os.symlink(host(outside), host(folder + "data"), target_is_directory=True)
            self.run_uninstaller(folder, " " + name, buttons)
            self.wait_gone(folder + "Uninstall.exe", "C:\\~~uninst.bat")
            for kept in (outside + "\\victim.txt", outside + "\\sub\\deep.txt"):
                self.assertTrue(exists(kept), (mode, kept))
            self.assertFalse(exists(folder + "Tool.exe"), mode)

    def test_folder_ending_in_a_blank_leaves_its_neighbour(self):
        # Windows reads "Tool " as "Tool": the batch may not name the folder
        # at all, so the empty neighbour "Tool" stays, and so does the
        # uninstaller's own folder.
        neighbour = "C:\\uninst\\x\\Tool"
        self.mkfolder(neighbour)
        folder = "C:\\uninst\\x\\Tool \\"
        name = "Tool N"
        self.install(folder, name)
        self.run_uninstaller(folder, " " + name, [OK, READY])
        self.wait_gone("C:\\~~uninst.bat")
        self.assertTrue(os.path.isdir(host(neighbour)))
        self.assertTrue(exists(folder + "Uninstall.exe"))
        self.assertFalse(exists(folder + "Tool.exe"))

    def test_guid_that_is_no_key_name_removes_no_tool_key(self):
        # GUID = \ (and other values that are no key name of their own) with
        # delete-all: the vendor key, a value in it named like the tool key's
        # and another program's key stay.
        vendor = "HKEY_CURRENT_USER\\SOFTWARE\\Ambrisk"
        for i, guid in enumerate(("\\", "..", GUID + "\\..")):
            reg_import([(vendor, "InstallDir", "C:\\theirs\\"),
                        (vendor + "\\" + OTHER, "InstallDir", "C:\\other\\")])
            folder = "C:\\uninst\\Guid %d\\" % i
            name = "Tool G%d" % i
            self.install(folder, name)
            with open(host(folder + "uninstall.dat"), "rb") as f:
                text = f.read().decode(ENC)
            write(folder + "uninstall.dat", text.replace("GUID = " + GUID, "GUID = " + guid))
            self.run_uninstaller(folder, " " + name, [DELETE_ALL, OK, READY])
            self.wait_gone(folder + "Uninstall.exe", "C:\\~~uninst.bat")
            checks = [(("HKCU\\SOFTWARE\\Ambrisk", "InstallDir"), True),
                      (("HKCU\\SOFTWARE\\Ambrisk\\%s" % OTHER, "InstallDir"), True),
                      (("HKCU\\SOFTWARE\\Ambrisk\\%s" % GUID, "InstallDir"), True)]
            self.assertEqual(reg_present([c[0] for c in checks]), [c[1] for c in checks], guid)
            wine("reg", "delete", "HKCU\\SOFTWARE\\Ambrisk", "/f")

    def test_batch_goes_to_the_temp_folder_when_the_root_cannot_be_written(self):
        # A folder named ~~uninst.bat at the drive's root: the batch cannot be
        # written there, as for an ordinary user; it is written to the user's
        # temporary folder, removes the program folder and deletes itself.
        os.makedirs(host("C:\\~~uninst.bat"))
        try:
            folder = "C:\\uninst\\Temp batch\\"
            name = "Tool TB"
            self.install(folder, name)
            temp = host("C:\\users\\%s\\Temp\\~~uninst.bat" % menu().split("\\")[2])
            self.run_uninstaller(folder, " " + name, [OK, READY])
            self.wait_gone(folder + "Uninstall.exe", folder)
            winetest.wait_until(lambda: not os.path.lexists(temp), 30, 0.1, "the batch's own deletion")
            self.assertTrue(os.path.isdir(host("C:\\~~uninst.bat")))
        finally:
            os.rmdir(host("C:\\~~uninst.bat"))

    def test_temp_folder_with_percent_starts_no_other_batch(self):
        # cmd expands "%...%" in the path it starts a batch through, so the
        # batch in the temporary folder is started through the folder's short
        # form. Wine's short name of a long name keeps its first four
        # characters, a "%" among them too (measured: "tmpx%ComSpec:~0,0%y" is
        # TMPX~5TK, "temp%PATH%y" TEMP~OX4, "t%ComSpec:~0,0%y" T%CO~4TS,
        # "a%ComSpec%b" A%CO~C2F). Where the short form holds no "%", the
        # batch runs from it; else no batch is written and the program folder
        # stays. The batch that cmd would run instead (the name with
        # "%ComSpec:~0,0%" read as nothing) is planted and must never run.
        cases = (("tmpx%ComSpec:~0,0%y", True), ("temp%PATH%y", True), ("t%ComSpec:~0,0%y", False),
                 ("a%ComSpec%b", False))
        marker = "C:\\uninst_tmp\\planted.txt"
        saved = {name: user_environment(name) for name in ("TMP", "TEMP")}
        os.makedirs(host("C:\\~~uninst.bat"))
        try:
            for i, (leaf, runs) in enumerate(cases):
                temp = "C:\\uninst_tmp\\" + leaf
                os.makedirs(host(temp))
                if "%ComSpec:~0,0%" in leaf:
                    write("C:\\uninst_tmp\\%s\\~~uninst.bat" % leaf.replace("%ComSpec:~0,0%", ""),
                          "@echo planted>%s\r\n" % marker)
                for name in ("TMP", "TEMP"):
                    wine("reg", "add", "HKCU\\Environment", "/v", name, "/d", temp, "/f")
                folder = "C:\\uninst\\Percent %d\\" % i
                self.install(folder, "Tool P%d" % i)
                self.run_uninstaller(folder, " Tool P%d" % i, [OK, READY])
                if runs:
                    self.wait_gone(folder + "Uninstall.exe", folder, temp + "\\~~uninst.bat")
                else:
                    self.assertEqual(os.listdir(host(temp)), [], leaf)
                    self.assertTrue(exists(folder + "Uninstall.exe"), leaf)
                self.assertFalse(exists(marker), leaf)
        finally:
            for name, value in saved.items():
                set_user_environment(name, value)
            os.rmdir(host("C:\\~~uninst.bat"))

    def test_delete_all_through_a_linked_folder_shows_the_error(self):
        # C:\via is a link to the program folder, the uninstaller started as
        # C:\via\Uninstall.exe: delete-all removes nothing through the link
        # (nor the link), shows the error box and ends; the program's and the
        # user's files stay, and nothing beside them changes.
        folder = "C:\\uninst\\Real\\"
        name = "Tool V"
        self.install(folder, name)
        write(folder + "notes.txt", "user file")
        write("C:\\uninst\\Other\\keep.txt", "not ours")
        before = tree("C:\\uninst")
        if os.path.lexists(host("C:\\via")):
            os.remove(host("C:\\via"))
        os.symlink(host(folder), host("C:\\via"), target_is_directory=True)
        try:
            text = self.run_uninstaller("C:\\via\\", " " + name, [DELETE_ALL, OK], box=" Programm entfernen")
            self.assertEqual(text, "Uninstalling program not possible.")
            self.assertEqual(tree("C:\\uninst"), before)
            self.assertTrue(os.path.islink(host("C:\\via")))
        finally:
            os.remove(host("C:\\via"))

    def test_window_answers_while_a_large_record_is_removed(self):
        # 20,000 [Files] and 20,000 [Dirs] entries that name nothing: while the
        # run goes on, the window answers a message sent to it within the
        # driver's 5 s, and Ready pressed meanwhile takes effect after the run.
        folder = "C:\\uninst\\Large\\"
        name = "Tool Large"
        count = 20000
        files = ["Tool.exe", "help.htm", "data\\state.txt"]
        files += ["gone\\s%d\\f%06d.txt" % (i % 7, i) for i in range(count)]
        dirs = ["gone%06d\\sub\\" % i for i in range(count)] + ["data\\"]
        self.install(folder, name, files=files, dirs=dirs)
        title = " " + name
        proc = subprocess.Popen([winetest.WINE_RUN, host(folder + "Uninstall.exe")],
                                env=wine_env({"PARLIN_WINEPREFIX": prefix()}), cwd=host(folder),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
        try:
            winetest.wait_window(title)
            winetest.driver("post", title, OK, 0x00F5, 0, 0)  # BM_CLICK, not waiting for the run
            for _ in range(3):
                winetest.driver("send", title, 0, 0x000E, 0, 0)  # WM_GETTEXTLENGTH, 5 s at most
            winetest.driver("post", title, READY, 0x00F5, 0, 0)
            self.assertEqual(proc.wait(timeout=300), 0)
        finally:
            if proc.poll() is None:
                winetest.kill(proc)
        self.wait_gone(folder + "Uninstall.exe", folder, "C:\\~~uninst.bat")

    def test_start_menu_folder_must_lie_below_a_programs_menu(self):
        # Empty folders named by a record's StartMenu that are not an install's
        # start-menu folder stay: system folders, folders outside the Programs
        # menus, a Programs menu itself, anything below the Windows folder.
        user = "C:\\users\\%s\\" % [u for u in os.listdir(host("C:\\users")) if u != "Public"][0]
        cases = ["C:\\users\\Public\\Desktop\\", user + "Favorites\\", "C:\\uninst_shared\\menu\\",
                 "C:\\windows\\uninst_empty\\"]
        for i, start_menu in enumerate(cases):
            created = not exists(start_menu)
            self.mkfolder(start_menu)
            folder = "C:\\uninst\\Menu %d\\" % i
            name = "Tool M%d" % i
            self.install(folder, name)
            with open(host(folder + "uninstall.dat"), "rb") as f:
                text = f.read().decode(ENC)
            write(folder + "uninstall.dat",
                  text.replace("StartMenu = %s\\%s\\" % (menu(), name), "StartMenu = " + start_menu))
            self.run_uninstaller(folder, " " + name, [OK, READY])
            self.wait_gone(folder + "Uninstall.exe", "C:\\~~uninst.bat")
            self.assertTrue(exists(start_menu), start_menu)
            if created and start_menu.startswith("C:\\windows"):
                os.rmdir(host(start_menu))

    def test_missing_record_box(self):
        folder = "C:\\uninst\\Empty\\"
        self.mkfolder(folder)
        shutil.copy(winetest.exe("uninstall"), host(folder + "Uninstall.exe"))
        write(folder + "uninstall.dat", "")
        proc = subprocess.Popen([winetest.WINE_RUN, host(folder + "Uninstall.exe")],
                                env=wine_env({"PARLIN_WINEPREFIX": prefix()}), stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
        try:
            text = winetest.answer_message_box(" Ambrisk - Error")
            self.assertEqual(text, "Could not find 'uninstall.dat':\n%suninstall.dat" % folder)
            self.assertEqual(proc.wait(timeout=30), 0)
        finally:
            if proc.poll() is None:
                winetest.kill(proc)


if __name__ == "__main__":
    unittest.main()
