#!/usr/bin/env python3
"""End-to-end tests of the Windows build: the real trevask.exe under Wine, in a lab LAN
(lab/lab), in a private Xvfb, used through its window as a person would.

Run one case:  lab/isolated python3 tests/lab/test_lab_windows.py --exe PATH Search.test_...
ctest runs each case as its own test, lab.test_lab_windows.CLASS.test_... (label lab), in the
windows preset. The lab, the display, the wait bounds and the checks are the Linux program's
(lab/labcase.py), and where a case is the same it is the Linux case itself (test_lab.py), run
with the .exe; Wine runs the program inside the lab's client namespace with a wineserver of its
own (labrun.WineClient).
"""

import argparse
import subprocess
import sys
from pathlib import Path

sys.dont_write_bytecode = True  # keep the source tree free of caches
sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "lab"))
sys.path.insert(0, str(Path(__file__).resolve().parent))
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "windows"))
import installed_prefix  # noqa: E402
import labcase  # noqa: E402
import labrun  # noqa: E402
import test_lab  # noqa: E402

# The MSI of the build and its version, for the installed program's case (--msi, --version).
INSTALLER = None
VERSION = None
# The installer's name for the program: in the installed programs and on its shortcut.
PRODUCT_NAME = "Tarvolo客户端"

# The heading's first four characters, "搜索到的", drawn in the dialog font (DLU rectangle of
# the heading in the template: 7, 7, 227 x 11).
HEADING_RECT = (7, 7, 227, 11)
CJK_GLYPHS_CHECKED = 4


def read_ppm(path):
    """A binary PPM (P6, 8 or 16 bits a sample) as (width, height, rows of 8-bit (r, g, b))."""
    data = Path(path).read_bytes()
    fields = []
    at = 0
    while len(fields) < 4:  # magic, width, height, maximum, each followed by white space
        while data[at:at + 1].isspace():
            at += 1
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    at += 1
    if fields[0] != b"P6" or fields[3] not in (b"255", b"65535"):
        raise ValueError(f"{path}: not a binary PPM of 8 or 16 bits")
    width, height = int(fields[1]), int(fields[2])
    size = 1 if fields[3] == b"255" else 2  # 16-bit samples: the high byte first
    samples = data[at::size][:width * height * 3]
    rows = [[tuple(samples[(y * width + x) * 3:(y * width + x) * 3 + 3]) for x in range(width)]
            for y in range(height)]
    return width, height, rows


def glyph_cells(ink, count):
    """Splits the ink mask of a line of text into its first `count` character cells.

    Chinese characters are square and set on a fixed advance of one em, the height of the line's
    ink. Cells are cut at that pitch from the first inked column."""
    columns = [x for x in range(len(ink[0])) if any(row[x] for row in ink)]
    inked_rows = [y for y, row in enumerate(ink) if any(row)]
    if not columns or not inked_rows:
        return []
    em = inked_rows[-1] - inked_rows[0] + 1
    left = columns[0]
    return [[row[left + i * em:left + (i + 1) * em] for row in ink] for i in range(count)]


def hollow_share(cell):
    """The share of the cell's ink that lies off the border of its ink's bounding box. A box
    drawn for a character the font lacks is all border (0.0); a real character has strokes
    inside (well above 0.3 for any Chinese character at dialog size)."""
    points = [(x, y) for y, row in enumerate(cell) for x, on in enumerate(row) if on]
    if not points:
        return 0.0
    xs = [x for x, _ in points]
    ys = [y for _, y in points]
    inside = [(x, y) for x, y in points
              if min(xs) < x < max(xs) and min(ys) < y < max(ys)]
    return len(inside) / len(points)


class Window(labcase.LabCase):
    def test_caption_and_chinese_heading_drawn_with_real_glyphs(self):
        """The caption is found by its exact text (the window's name, set from the template's
        caption). The heading's first four characters are drawn, not boxes: each cell holds ink,
        most of it inside the glyph's outline rather than on a hollow box's border, and no two
        cells look alike (boxes for missing characters are all the same)."""
        client = self.client()  # found by the exact caption "Tarvolo登录客户端"
        shot = self.display.screenshot(self.work / "window.ppm", client.window)
        width, height, rows = read_ppm(shot)
        left, top, right, bottom = (
            *client.pixel(HEADING_RECT[0], HEADING_RECT[1]),
            *client.pixel(HEADING_RECT[0] + HEADING_RECT[2], HEADING_RECT[1] + HEADING_RECT[3]))
        background = rows[top][left]
        ink = [[sum(abs(a - b) for a, b in zip(pixel, background)) > 192
                for pixel in row[left:right]] for row in rows[top:bottom]]
        cells = glyph_cells(ink, CJK_GLYPHS_CHECKED)
        self.assertEqual(len(cells), CJK_GLYPHS_CHECKED, f"no heading drawn; see {shot}")
        for index, cell in enumerate(cells):
            self.assertGreater(hollow_share(cell), 0.3,
                               f"character {index + 1} of the heading looks like a box: {shot}")
        shapes = [tuple(map(tuple, cell)) for cell in cells]
        self.assertEqual(len(set(shapes)), len(shapes), f"identical character cells: {shot}")
        code, _ = self.close(client)
        self.assert_clean_exit(client, code)


class Search(labcase.LabCase):
    def test_finds_exactly_the_servers_saves_them_and_opens_the_double_clicked_row(self):
        """The same lab set as the Linux program's search test, and the same checks
        (labcase.LabCase.search_the_lab). Then every row is double-clicked, top to bottom: each
        opens its own address, in the saved order."""
        client, found = self.search_the_lab()
        self.assertEqual(client.opened_servers(), [], "several servers found: none is opened")
        self.assertEqual(client.read_rows(), found)
        code, _ = self.close(client)
        self.assert_clean_exit(client, code)
        self.assertEqual(client.conf.read_bytes(), labrun.expected_conf(found).encode(),
                         "closing after a complete search leaves conf.dat as it was")


class SingleServer(test_lab.SingleServer):
    """The Linux program's case, with the .exe under Wine: one server leaves one conf.dat, byte
    for byte the Linux program's."""


class CloseDuringSearch(test_lab.CloseDuringSearch):
    """The Linux program's cases, with the .exe under Wine and a bound of 20 s."""

    close_bound = 20


class Restart(test_lab.Restart):
    """The Linux program's case: the remembered servers that answer are listed at the next
    start, before any search."""


class HostileHosts(test_lab.HostileHosts):
    """The Linux program's case: the hostile hosts neither hide the good servers nor stop the
    window answering, and no redirect reaches the client's own loopback."""


class QuietSweep(test_lab.QuietSweep):
    """The Linux program's case: the first request to each address, in order, and the same
    request, once to each host that answers."""


class SlowLink(test_lab.SlowLink):
    """The Linux program's case: behind a WAN link, the servers at the end of the range too."""


class LossyLink(test_lab.LossyLink):
    """The Linux program's case: behind a lossy WAN link, at most one server missed in all."""


class InstalledClient(labrun.WineClient):
    """trevask.exe as the MSI installs it, started from Program Files in its own prefix."""

    def __init__(self, lab, display, work_dir, prefix):
        super().__init__(lab, display, labcase.BINARY, work_dir)
        self.installed_prefix = prefix
        self.conf = prefix.conf

    def environment(self):
        return self.installed_prefix.environment(super().environment())

    def command(self):
        return self.installed_prefix.wine_argv(self.installed_prefix.program)


class InstalledCase(labcase.LabCase):
    """The MSI installed into a fresh prefix of the case's own."""

    def setUp(self):
        super().setUp()
        labcase.skip_unless(INSTALLER and Path(INSTALLER).is_file(), f"no MSI at {INSTALLER}")
        changes = self.work / "prefix"
        self.addCleanup(subprocess.run, installed_prefix.mount_tmpfs(changes), check=False)
        self.prefix = installed_prefix.InstalledPrefix(changes)

    def start_installed(self):
        client = InstalledClient(self.lab, self.display, self.work / "client", self.prefix)
        self.clients.append(client)
        client.start()
        client.wait_window()
        return client

    def msiexec(self, action, *properties):
        wrap = lambda argv: self.lab.exec_argv("client", argv)  # noqa: E731
        return self.prefix.msiexec(action, installed_prefix.windows_path(INSTALLER), *properties,
                                   wrap=wrap)

    def installed_finder(self, *args):
        """Runs the installed trevask-find.exe in the lab's client; answers its completed run."""
        prefix = self.prefix
        return subprocess.run(
            self.lab.exec_argv("client", prefix.wine_argv(prefix.finder, *args)),
            env=prefix.environment(self.lab.env), capture_output=True, text=True, timeout=120)


class Installed(InstalledCase):
    """The MSI in a fresh prefix, as an office installs it: msiexec /qn lays out the program, its
    shortcut and its entry in the installed programs; the installed program, which may not write
    beside itself, keeps the servers it found in the user's %APPDATA%, lists them at the next
    start, and so does the installed trevask-find.exe; msiexec /x takes everything away but
    those settings."""

    hosts = ("single",)

    def test_install_search_restart_uninstall(self):
        prefix = self.prefix
        program_files = ["LICENSES.txt", "README.txt", "trevask-find.exe", "trevask.exe"]
        self.assertEqual(self.msiexec("/i"), 0)
        self.assertEqual(prefix.installed_files(), program_files)
        self.assertEqual(prefix.shortcuts(), [f"{PRODUCT_NAME}.lnk"])
        (entry,) = prefix.uninstall_entries(PRODUCT_NAME)
        self.assertEqual((entry["DisplayVersion"], entry["Publisher"]), (VERSION, "Tarvolo"))
        self.assertNotEqual(prefix.registry(r"Software\\Tarvolo"), {}, "the shortcut's key")
        (icon,) = prefix.product_icons(PRODUCT_NAME)
        self.assertEqual(icon.read_bytes()[:4], b"\0\0\1\0", "the program's icon, an .ico")

        (expected,) = self.lab.expected()
        first = self.start_installed()
        first.start_search()
        self.assertEqual(first.wait_conf(), labrun.expected_conf([expected]))
        labrun.wait_until(first.opened_servers, 20, "the lone server to be opened")
        code, _ = first.close(timeout=90)
        self.assertEqual(code, 0, first.stderr())
        self.assertEqual(prefix.installed_files(), program_files,
                         "nothing may be written beside the installed program")

        second = self.start_installed()
        labrun.wait_until(lambda: second.read_rows() == [expected], 60,
                          "the remembered server to be listed")
        code, _ = second.close(timeout=90)
        self.assertEqual(code, 0, second.stderr())

        # The installed console program shares the user's settings with the window.
        finder = self.installed_finder("--remembered")
        self.assertEqual((finder.returncode, finder.stdout.split()), (0, [expected]),
                         finder.stderr)

        self.assertEqual(self.msiexec("/x"), 0)
        self.assertFalse(prefix.installed.exists(), "the program's folder must go")
        self.assertEqual(prefix.shortcuts(), [])
        self.assertEqual(prefix.uninstall_entries(PRODUCT_NAME), [])
        self.assertEqual(prefix.registry(r"Software\\Tarvolo"), {})
        self.assertEqual(prefix.conf_text(), labrun.expected_conf([expected]),
                         "the user's settings stay")


class AdministratorsList(InstalledCase):
    """Servers the administrator names at installation (SERVERS), on a network the client is not
    on and reaches only through the router: with no list of the user's yet, the installed window
    lists them at its first start, before any search, and the installed trevask-find.exe prints
    them for --remembered."""

    hosts = ("single", "far")

    def test_the_administrators_far_servers_are_listed_and_printed(self):
        address = self.lab.address
        servers = [f"http://{address('farsamba')}/tarvolo",
                   f"http://{address('farweb81')}:81/tarvolo"]
        far = address("farsamba").rsplit(".", 1)[0]
        self.assertNotEqual(far, address("client").rsplit(".", 1)[0], "a network the client is on")
        self.assertEqual(self.msiexec("/i", "SERVERS=" + ";".join(servers)), 0)
        self.assertIsNone(self.prefix.conf_text(), "the user has no list of their own yet")

        window = self.start_installed()
        labrun.wait_until(lambda: sorted(window.read_rows()) == sorted(servers), 60,
                          f"the administrator's servers {servers} to be listed")
        code, _ = window.close(timeout=90)
        self.assertEqual(code, 0, window.stderr())

        finder = self.installed_finder("--remembered")
        self.assertEqual((finder.returncode, finder.stdout.split()), (0, servers), finder.stderr)
        self.assertEqual(finder.stderr, "")
        for host in ("farsamba", "farweb81", "web80"):
            self.assertNotIn("request from", self.lab.log(host, "netbios"),
                             "listed from the administrator's list, not found by a search")


def take_installer_options():
    """--msi and --version, for the installed program's cases; the rest is the runner's."""
    global INSTALLER, VERSION
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--msi")
    parser.add_argument("--version", default="")
    args, rest = parser.parse_known_args()
    INSTALLER, VERSION = args.msi, args.version
    sys.argv[1:] = rest


if __name__ == "__main__":
    take_installer_options()
    sys.exit(labcase.main("--exe", "TREVASK_EXE", binary_suffix=".exe"))
