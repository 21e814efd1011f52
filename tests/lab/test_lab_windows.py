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

import sys
from pathlib import Path

sys.dont_write_bytecode = True  # keep the source tree free of caches
sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "lab"))
sys.path.insert(0, str(Path(__file__).resolve().parent))
import labcase  # noqa: E402
import labrun  # noqa: E402
import test_lab  # noqa: E402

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


if __name__ == "__main__":
    sys.exit(labcase.main("--exe", "TREVASK_EXE", binary_suffix=".exe"))
