#!/usr/bin/env python3
"""Checks a Windows deliverable, the portable zip, by reading its files (no Windows needed, so it
checks the 32-bit build as well as the 64-bit one):

  deliverable.py --zip PATH --folder NAME --bits 64|32 --curl-copying PATH --version X.Y.Z.W

- the zip holds one folder with exactly trevask.exe, trevask-find.exe, README.txt and
  LICENSES.txt;
- trevask.exe is a Windows GUI program for the machine of its build, stripped, importing only
  DLLs that every Windows has, and carries its resources: the icon, the dialog, the string table,
  the version block with this version, and the manifest asking for no elevation;
- trevask-find.exe is a console program for the same machine, stripped, importing only DLLs that
  every Windows has;
- README.txt and LICENSES.txt are UTF-8 with a byte-order mark and CRLF lines; the README says
  what is true of this build, LICENSES.txt carries libcurl's COPYING word for word and the
  notices of the MinGW-w64 and GCC run-time libraries.
"""

import argparse
import re
import struct
import sys
import unittest
import zipfile

ARGS = None

MACHINES = {64: 0x8664, 32: 0x014C}
GUI_SUBSYSTEM = 2
CONSOLE_SUBSYSTEM = 3
# The DLLs the program may import: Windows' own, present on every Windows 7 SP1 and later. A
# runtime DLL (libstdc++, libwinpthread, libgcc_s, libcurl) among the imports would make the .exe
# fail on a machine without it.
WINDOWS_DLLS = {"advapi32.dll", "bcrypt.dll", "comctl32.dll", "gdi32.dll", "iphlpapi.dll",
                "kernel32.dll", "msvcrt.dll", "ole32.dll", "shell32.dll", "user32.dll",
                "ws2_32.dll"}
RT_ICON, RT_STRING, RT_DIALOG, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 6, 5, 14, 16, 24
BOM = b"\xef\xbb\xbf"


class PeImage:
    """The parts of a PE image the checks read: headers, sections, imports and resources."""

    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise ValueError("no MZ header")
        self.pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[self.pe:self.pe + 4] != b"PE\0\0":
            raise ValueError("no PE signature")
        (self.machine, sections, _, self.symbol_table, self.symbols, optional_size,
         self.characteristics) = struct.unpack_from("<HHIIIHH", data, self.pe + 4)
        optional = self.pe + 24
        self.magic = struct.unpack_from("<H", data, optional)[0]
        plus = self.magic == 0x20B
        self.subsystem = struct.unpack_from("<H", data, optional + 68)[0]
        directories = optional + (112 if plus else 96)
        self.directories = [struct.unpack_from("<II", data, directories + 8 * i)
                            for i in range(16)]
        self.sections = []
        table = optional + optional_size
        for i in range(sections):
            name, virtual_size, address, raw_size, raw_offset = struct.unpack_from(
                "<8sIIII", data, table + 40 * i)
            self.sections.append((name.rstrip(b"\0").decode(), address,
                                  max(virtual_size, raw_size), raw_offset))
        self.plus = plus

    def offset(self, rva):
        for _, address, size, raw in self.sections:
            if address <= rva < address + size:
                return rva - address + raw
        raise ValueError(f"address {rva:#x} lies in no section")

    def c_string(self, rva):
        start = self.offset(rva)
        return self.data[start:self.data.index(b"\0", start)].decode("ascii")

    def imported_dlls(self):
        rva, _ = self.directories[1]
        dlls = []
        at = self.offset(rva)
        while True:
            lookup, _, _, name, thunks = struct.unpack_from("<IIIII", self.data, at)
            if not (lookup or name or thunks):
                return dlls
            dlls.append(self.c_string(name))
            at += 20

    def resources(self):
        """{(type, id): bytes} of the resource tree (first language of each)."""
        rva, _ = self.directories[2]
        base = self.offset(rva)
        found = {}

        def entries(directory):
            named, numbered = struct.unpack_from("<HH", self.data, base + directory + 12)
            for i in range(named + numbered):
                ident, target = struct.unpack_from("<II", self.data, base + directory + 16 + 8 * i)
                yield ident, target

        for type_id, type_target in entries(0):
            for res_id, res_target in entries(type_target & 0x7FFFFFFF):
                _, leaf = next(entries(res_target & 0x7FFFFFFF))
                data_rva, size = struct.unpack_from("<II", self.data, base + leaf)
                start = self.offset(data_rva)
                found[(type_id, res_id)] = self.data[start:start + size]
        return found


def utf16_in(blob, text):
    return text.encode("utf-16-le") in blob


class Deliverable(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with zipfile.ZipFile(ARGS.zip) as archive:
            cls.names = sorted(info.filename for info in archive.infolist() if not info.is_dir())
            cls.files = {name.split("/")[-1]: archive.read(name) for name in cls.names}
        cls.image = PeImage(cls.files.get("trevask.exe", b"MZ"))
        cls.programs = {"trevask.exe": (cls.image, GUI_SUBSYSTEM),
                        "trevask-find.exe": (PeImage(cls.files.get("trevask-find.exe", b"MZ")),
                                             CONSOLE_SUBSYSTEM)}

    def test_one_folder_with_the_two_programs_and_their_two_texts(self):
        folder = ARGS.folder
        self.assertEqual(self.names, [f"{folder}/LICENSES.txt", f"{folder}/README.txt",
                                      f"{folder}/trevask-find.exe", f"{folder}/trevask.exe"])

    def test_stripped_programs_for_its_machine_the_window_and_the_console_one(self):
        for name, (image, subsystem) in self.programs.items():
            with self.subTest(name):
                self.assertEqual(image.machine, MACHINES[ARGS.bits], hex(image.machine))
                self.assertEqual(image.plus, ARGS.bits == 64)
                self.assertEqual(image.subsystem, subsystem)
                self.assertEqual(image.symbols, 0, "the user's copy is stripped")
                self.assertNotIn(".debug_info", [name for name, *_ in image.sections])

    def test_imports_only_the_dlls_of_windows_itself(self):
        for name, (image, _) in self.programs.items():
            with self.subTest(name):
                dlls = {dll.lower() for dll in image.imported_dlls()}
                self.assertIn("kernel32.dll", dlls)
                self.assertEqual(dlls - WINDOWS_DLLS, set())

    def test_carries_its_icon_dialog_strings_version_and_manifest(self):
        resources = self.image.resources()
        group = resources[(RT_GROUP_ICON, 128)]
        count = struct.unpack_from("<H", group, 4)[0]
        self.assertEqual(count, 5)
        sizes = [group[6 + 14 * i] for i in range(count)]
        self.assertEqual(sizes, [16, 32, 48, 64, 128])
        for i in range(count):
            icon_id = struct.unpack_from("<H", group, 6 + 14 * i + 12)[0]
            self.assertTrue(resources[(RT_ICON, icon_id)].startswith(b"\x89PNG"))
        dialog = resources[(RT_DIALOG, 102)]
        self.assertEqual(dialog[:4], b"\x01\x00\xff\xff", "an extended dialog template")
        self.assertTrue(utf16_in(dialog, "Tarvolo登录客户端"))
        self.assertTrue(utf16_in(resources[(RT_STRING, 103 // 16 + 1)], "Windows 通信端口初始化失败。"))
        version = resources[(RT_VERSION, 1)]
        numbers = [int(part) for part in ARGS.version.split(".")]
        fixed = version[version.index(struct.pack("<I", 0xFEEF04BD)):]
        file_ms, file_ls = struct.unpack_from("<II", fixed, 8)
        self.assertEqual([file_ms >> 16, file_ms & 0xFFFF, file_ls >> 16, file_ls & 0xFFFF],
                         numbers)
        self.assertTrue(utf16_in(version, "Tarvolo客户端"))
        manifest = resources[(RT_MANIFEST, 1)].decode("utf-8")
        self.assertIn('level="asInvoker"', manifest)
        self.assertIn("PerMonitorV2", manifest)

    def text(self, name):
        data = self.files[name]
        self.assertTrue(data.startswith(BOM), f"{name} must begin with the UTF-8 byte-order mark")
        self.assertEqual(data.count(b"\n"), data.count(b"\r\n"), f"{name} must have CRLF lines")
        return data[len(BOM):].decode("utf-8").replace("\r\n", "\n")

    def test_readme_says_what_is_true_of_this_build(self):
        readme = " ".join(self.text("README.txt").split())
        for statement in ("Windows 7 SP1 or later", "conf.dat beside trevask.exe",
                          r"%APPDATA%\trevask\conf.dat", "there is no conf.dat until a search has "
                          "found a server", f"for Windows ({ARGS.bits}-bit)",
                          "trevask-find.exe runs the same search without a window"):
            self.assertIn(statement, readme)
        self.assertNotIn("made on the first search", readme)
        if ARGS.bits == 64:
            self.assertIn(f"trevask-{ARGS.version}-win64.msi", readme)
        else:
            self.assertIn("has not been run by our tests", readme)

    def test_licenses_carry_libcurls_copying_and_the_runtime_notices(self):
        licences = self.text("LICENSES.txt")
        with open(ARGS.curl_copying, encoding="utf-8") as copying:
            self.assertIn(copying.read().strip(), licences)
        for notice in ("Zope Public License 2.1", "the mingw-w64 project", "Lucent Technologies",
                       "winpthreads", "Lockless Inc.", "GCC RUNTIME LIBRARY EXCEPTION",
                       ARGS.version):
            self.assertIn(notice, licences)
        self.assertIsNone(re.search(r"@[A-Z_]+@", licences), "a placeholder was left unfilled")


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--zip", required=True)
    parser.add_argument("--folder", required=True)
    parser.add_argument("--bits", type=int, choices=(32, 64), required=True)
    parser.add_argument("--curl-copying", required=True)
    parser.add_argument("--version", required=True)
    ARGS, rest = parser.parse_known_args()
    program = unittest.main(argv=[sys.argv[0], *rest], exit=False, verbosity=2)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.dont_write_bytecode = True
    sys.exit(main())
