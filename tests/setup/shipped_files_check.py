"""The shipped files of a Windows build are a release: the setup program is
at most 2.5 MB (2,500,000 bytes), and neither it nor any program it carries
holds debug information or symbols, while each program's debug information
lies beside it as <program>.exe.debug, named in its .gnu_debuglink section.
The setup program and the uninstaller ask user account control for the
highest level the user has (an administrator's install writes the
machine-wide uninstall entry); the chat programs run as the user.

  shipped_files_check.py OBJDUMP SETUP.exe PROGRAM.exe...
"""
import os
import subprocess
import sys
import unittest

LIMIT = 2500000
OBJDUMP, SETUP, PROGRAMS = sys.argv[1], sys.argv[2], sys.argv[3:]


def sections(path):
    out = subprocess.run([OBJDUMP, "-h", path], check=True, stdout=subprocess.PIPE, timeout=60).stdout.decode()
    return {fields[1] for fields in (line.split() for line in out.splitlines()) if len(fields) > 1
            and fields[0].isdigit()}


def symbol_count(path):
    out = subprocess.run([OBJDUMP, "-t", path], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=60).stdout
    return sum(1 for line in out.decode().splitlines() if line.startswith("["))


class ShippedFiles(unittest.TestCase):
    def test_setup_program_fits_the_download_limit(self):
        size = os.path.getsize(SETUP)
        print("%s: %d bytes (limit %d)" % (os.path.basename(SETUP), size, LIMIT))
        self.assertLessEqual(size, LIMIT)

    def test_programs_ship_without_debug_information_kept_beside_them(self):
        for program in PROGRAMS:
            with self.subTest(program=os.path.basename(program)):
                shipped = sections(program)
                self.assertEqual([s for s in shipped if s.startswith(".debug")], [])
                self.assertIn(".gnu_debuglink", shipped)
                self.assertEqual(symbol_count(program), 0)
                self.assertIn(".debug_info", sections(program + ".debug"))

    def test_manifests_ask_for_the_right_execution_level(self):
        wanted = {"parlin2_client.exe": "asInvoker", "parlin2_server.exe": "asInvoker",
                  "uninstall.exe": "highestAvailable", "setupstub.exe": "highestAvailable"}
        for path in PROGRAMS + [SETUP]:
            name = os.path.basename(path)
            level = wanted.get(name, "highestAvailable")  # the setup program is the stub
            with self.subTest(program=name), open(path, "rb") as f:
                data = f.read()
                self.assertIn(b'<requestedExecutionLevel level="%s"' % level.encode(), data)
                self.assertEqual(data.count(b"<requestedExecutionLevel"), 1)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
