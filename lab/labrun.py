"""Driving the lab and the real trevask in it, as a person at the keyboard would.

Shared by the lab tests (through labcase.py), scripts/demo and the lab benchmarks (through
labbench.py). Everything that sends packets runs in the lab's namespaces (lab/lab); the X server
is a private Xvfb unless a display is asked for. Every wait here polls a condition with an upper
bound; nothing sleeps to synchronise.
"""

import os
import shutil
import signal
import subprocess
import tempfile
import time
from pathlib import Path

LAB_DIR = Path(__file__).resolve().parent
LAB_SCRIPT = LAB_DIR / "lab"
OPENER_DIR = LAB_DIR / "hosts" / "opener"
WINE_RUN = LAB_DIR.parent / "tests" / "windows" / "wine-run"
WINDOW_TITLE = "Tarvolo登录客户端"
HELP_PAGE_PATH = "/help/fireware.html"

# The dialog's size and the places a user clicks, in dialog units; the window keeps these
# proportions whatever the font, so a point in dialog units maps to a pixel of the real window.
DIALOG_SIZE = (410, 238)
HELP_BUTTON_CENTRE = (14 + 26, 207 + 8)
SERVER_LIST_RECT = (7, 25, 396, 175)
HEADING_POINT = (20, 12)

# The node-status request for the wildcard name, the same 50 bytes to every address, from the
# search's own port.
NODE_STATUS_REQUEST = bytes.fromhex("0000 0010 0001 0000 0000 0000 20" + "434b" + "4141" * 15 +
                                    "00 0021 0001")
# The most requests the search sends one address: the first, and two more while it is silent.
MOST_REQUESTS_PER_ADDRESS = 3
# The wait after each round of the sweep when none is asked for (with one network, the wait per
# address), in seconds.
ROUND_WAIT_S = 0.020


def node_status_request(number):
    """The search's number-th request to one address (1: the first, the same for every address);
    one asked again carries its number less one as its transaction id."""
    return (number - 1).to_bytes(2, "big") + NODE_STATUS_REQUEST[2:]
SEARCH_PORT = 4321

# An office reached over a VPN or a WAN link: each way 150 ms, give or take 30, and on a bad day
# 4 % of the frames lost each way.
WAN_DELAY_MS = 150
WAN_JITTER_MS = 30
WAN_LOSS_PERCENT = 4


class LabError(AssertionError):
    pass


def patience():
    """The factor by which TREVASK_TEST_PATIENCE (a whole number from 1 to 100, 1 when unset)
    stretches every hang guard, for a machine slower or busier than any they were written on."""
    text = os.environ.get("TREVASK_TEST_PATIENCE", "")
    return int(text) if text.isdigit() and 1 <= int(text) <= 100 else 1


def wait_until(condition, timeout, what, interval=0.02):
    """Polls condition() until it answers something true; fails with `what` after timeout s
    (stretched by patience())."""
    timeout *= patience()
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise LabError(f"gave up after {timeout} s waiting for {what}")
        time.sleep(interval)


def end_process(process, grace=10):
    """Asks process to end (SIGTERM), kills it after `grace` seconds, and reaps it."""
    process.terminate()
    try:
        process.wait(timeout=grace)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def run(argv, **kwargs):
    return subprocess.run(argv, check=True, text=True, capture_output=True,
                          timeout=120 * patience(), **kwargs)


def wan_link(name="client", loss=0):
    """lab/lab's --link for the link of client (or of host name) behind the WAN's delay and
    jitter, with loss percent of the frames lost each way."""
    return f"{name}:delay={WAN_DELAY_MS},jitter={WAN_JITTER_MS},loss={loss}"


class Lab:
    """One lab from lab/lab, with its own id and run directory; links are lab/lab's --link
    values (wan_link)."""

    def __init__(self, run_dir, selectors=("base",), lab_id=None, extra_env=None, links=()):
        self.run_dir = Path(run_dir)
        self.selectors = list(selectors)
        self.links = list(links)
        self.env = dict(os.environ)
        self.env["LAB_ID"] = lab_id or f"t{os.getpid()}"
        self.env["LAB_RUN_DIR"] = str(self.run_dir)
        self.env.update(extra_env or {})
        self.is_up = False

    def _lab(self, *args):
        return run([str(LAB_SCRIPT), *args], env=self.env).stdout

    def up(self):
        try:
            self._lab("up", *self.selectors, *(f"--link={link}" for link in self.links))
        except subprocess.CalledProcessError as error:
            raise LabError(f"lab up failed: {error.stderr}") from error
        self.is_up = True
        return self

    def down(self):
        if self.is_up:
            self.is_up = False
            self._lab("down")

    def expected(self):
        return self._lab("expected").split()

    def address(self, name):
        return self._lab("address", name).strip()

    def network(self, name):
        """The three octets of a lab network: lan, lan2 to lan8, far."""
        return self._lab("network", name).strip()

    def stop(self, host):
        self._lab("stop", host)

    def forget_neighbours(self):
        """Empties the client's neighbour table: the next packet to each address resolves its
        link address anew, as on the first search of the day. The table may still be busy with
        the last search's resolutions, which ip gives up on after some rounds: it is tried again."""
        for _ in range(5):
            flushed = subprocess.run(self.exec_argv("client", ["ip", "neigh", "flush", "all"]),
                                     text=True, capture_output=True, timeout=120 * patience())
            if flushed.returncode == 0:
                return
        raise RuntimeError(f"the client's neighbour table could not be emptied: {flushed.stderr}")

    def answering_hosts(self):
        """The addresses of the hosts whose NetBIOS side answers a node-status request."""
        rows = [row.split() for row in (self.run_dir / "hosts").read_text().splitlines()]
        return [self.address(row[0]) for row in rows if row and row[2] != "none"]

    def log(self, host, role):
        path = self.run_dir / "log" / f"{host}-{role}.log"
        return path.read_text(errors="replace") if path.exists() else ""

    def namespace(self, name):
        return f"{self.env['LAB_ID']}-{name}"

    def exec_argv(self, name, argv):
        """A command line that runs argv in the namespace of client or of host `name`."""
        return ["ip", "netns", "exec", self.namespace(name), *argv]

    def __enter__(self):
        return self.up()

    def __exit__(self, *exc):
        self.down()


class Display:
    """The X display of one lab: a private Xvfb inside the lab's client namespace, or the user's
    display when use_existing and DISPLAY is set.

    Our Xvfb lives in the client's network namespace with a /tmp of its own: its lock file and
    socket file are private, and the client reaches it through the abstract socket that only
    that namespace sees. So it can never take over another X server's number, not even one whose
    lock file names a process this run's pid namespace cannot see."""

    XVFB_IN_PRIVATE_TMP = 'mount -t tmpfs xvfb-tmp /tmp && exec Xvfb "$@"'

    def __init__(self, lab, use_existing=False, log_path=None):
        self.lab = lab
        self.process = None
        self.name = os.environ.get("DISPLAY", "") if use_existing else ""
        self.log_path = log_path

    def start(self):
        if self.name:
            return self
        read_end, write_end = os.pipe()
        xvfb = ["unshare", "--mount", "--propagation", "private", "sh", "-c",
                self.XVFB_IN_PRIVATE_TMP, "xvfb", "-displayfd", str(write_end), "-screen", "0",
                "1280x1024x24", "-nolisten", "tcp", "-noreset"]
        log = open(self.log_path, "w") if self.log_path else subprocess.DEVNULL
        self.process = subprocess.Popen(
            self.lab.exec_argv("client", xvfb), pass_fds=[write_end], stdout=subprocess.DEVNULL,
            stderr=log)
        if self.log_path:
            log.close()  # Xvfb has its own copy
        os.close(write_end)
        with os.fdopen(read_end) as numbers:
            number = numbers.readline().strip()  # Xvfb writes it once it accepts clients
        if not number:
            self.stop()
            raise LabError("Xvfb did not start")
        self.name = f":{number}"
        return self

    def stop(self):
        """Ends our Xvfb; answers its exit status when it had already ended by itself."""
        ended_before = None
        if self.process and self.process.poll() is not None:
            ended_before = self.process.returncode
        if self.process:
            end_process(self.process)
            self.process = None
        return ended_before

    def _x_client(self, argv):
        """Runs an X client where trevask runs, so that it reaches the same display."""
        env = dict(os.environ, DISPLAY=self.name)
        return run(self.lab.exec_argv("client", argv), env=env).stdout

    def xdotool(self, *args):
        return self._x_client(["xdotool", *map(str, args)])

    def screenshot(self, path, window="root"):
        self._x_client(["import", "-window", str(window), str(path)])
        return path

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()


class Client:
    """The real trevask, copied into its own directory, run in the lab's client namespace."""

    program_name = "trevask"

    def __init__(self, lab, display, binary, work_dir):
        self.lab = lab
        self.display = display
        self.dir = Path(work_dir)
        self.dir.mkdir(parents=True, exist_ok=True)
        self.binary = self.dir / self.program_name
        if not self.binary.exists():
            shutil.copy2(binary, self.binary)
        self.conf = self.dir / "conf.dat"
        self.open_log = self.dir / "opened.txt"
        self.process = None
        self.window = None
        self.started_at = None
        self.stderr_path = None

    def environment(self):
        env = dict(self.lab.env)
        env.update({
            "DISPLAY": self.display.name,
            "QT_QPA_PLATFORM": "xcb",
            "PATH": f"{OPENER_DIR}:{env.get('PATH', '/usr/bin:/bin')}",
            "LAB_OPEN_LOG": str(self.open_log),
        })
        return env

    def command(self):
        return [str(self.binary)]

    def start(self):
        runs = len(list(self.dir.glob("stderr-*.txt")))
        self.stderr_path = self.dir / f"stderr-{runs + 1}.txt"
        self.started_at = time.monotonic()
        with open(self.stderr_path, "w") as stderr:
            self.process = subprocess.Popen(
                self.lab.exec_argv("client", self.command()), cwd=self.dir,
                env=self.environment(), stdin=subprocess.DEVNULL, stdout=stderr, stderr=stderr)
        return self

    def wait_window(self, timeout=60):
        """Waits until the dialog is mapped; answers the seconds since start."""

        def find():
            if self.process.poll() is not None:
                raise LabError(f"trevask ended early ({self.process.returncode}): {self.stderr()}")
            try:
                found = self.display.xdotool("search", "--onlyvisible", "--name",
                                             f"^{WINDOW_TITLE}$").split()
            except subprocess.CalledProcessError:
                return None
            return found[0] if found else None

        try:
            self.window = wait_until(find, timeout, "the trevask window", interval=0.005)
        except LabError as error:
            raise LabError(f"{error}; trevask's threads wait in: {self.wait_channels()}; "
                           f"its output: {self.stderr()}") from error
        return time.monotonic() - self.started_at

    def wait_channels(self):
        tasks = Path(f"/proc/{self.process.pid}/task")
        try:
            return " ".join(sorted((task / "wchan").read_text() for task in tasks.iterdir()))
        except OSError:
            return "(gone)"

    def geometry(self):
        shell = self.display.xdotool("getwindowgeometry", "--shell", self.window)
        values = dict(line.split("=", 1) for line in shell.split() if "=" in line)
        return int(values["WIDTH"]), int(values["HEIGHT"])

    def pixel(self, du_x, du_y):
        width, height = self.geometry()
        return round(du_x * width / DIALOG_SIZE[0]), round(du_y * height / DIALOG_SIZE[1])

    def press(self, key):
        """Types a key into the dialog, as a user with the window in front of them."""
        x, y = self.pixel(*HEADING_POINT)
        self.display.xdotool("mousemove", "--window", self.window, x, y)
        self.display.xdotool("windowfocus", "--sync", self.window)
        self.display.xdotool("key", key)

    def click(self, du_x, du_y, repeat=1, pixel_dy=0):
        x, y = self.pixel(du_x, du_y)
        self.display.xdotool("mousemove", "--window", self.window, x, y + pixel_dy)
        self.display.xdotool("click", "--repeat", repeat, "--delay", 40, 1)

    def start_search(self):
        """Presses "开始查找": it has the focus when the window opens."""
        self.press("space")
        return time.monotonic()

    def opened(self):
        return self.open_log.read_text().splitlines() if self.open_log.exists() else []

    def opened_servers(self):
        return [line for line in self.opened() if not line.endswith(HELP_PAGE_PATH)]

    def round_trip(self, timeout=60):
        """Clicks "查看帮助" and waits until the help page is handed to the opener: proof that the
        window's thread has handled every input sent before."""
        helps_before = len(self.opened()) - len(self.opened_servers())
        self.click(*HELP_BUTTON_CENTRE)
        wait_until(lambda: len(self.opened()) - len(self.opened_servers()) > helps_before,
                   timeout, "the help page to be opened")

    def conf_text(self):
        return self.conf.read_bytes().decode("utf-8") if self.conf.exists() else None

    def wait_conf(self, timeout=120, interval=0.02):
        """Waits until conf.dat holds its three lines; answers its text."""

        def complete():
            text = self.conf_text()
            return text if text and text.endswith("[SYSTEM]\r\n") else None

        return wait_until(complete, timeout, "conf.dat to be written", interval)

    def message_boxes(self):
        try:
            return self.display.xdotool("search", "--onlyvisible", "--name", "^trevask$").split()
        except subprocess.CalledProcessError:
            return []

    def program_pid(self):
        return self.process.pid

    def program_running(self):
        return self.process.poll() is None

    def peak_rss_kib(self):
        for line in Path(f"/proc/{self.program_pid()}/status").read_text().splitlines():
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
        return 0

    def close(self, timeout=30):
        """Presses Escape, which closes the dialog; answers (exit code, seconds to exit)."""
        pressed = time.monotonic()
        self.press("Escape")
        code = self.wait_exit(timeout)
        return code, time.monotonic() - pressed

    def wait_exit(self, timeout=30):
        timeout *= patience()
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired as error:
            raise LabError(f"trevask did not exit within {timeout} s") from error

    def kill(self):
        if self.process and self.process.poll() is None:
            self.process.send_signal(signal.SIGKILL)
            self.process.wait()

    def stderr(self):
        return self.stderr_path.read_text(errors="replace") if self.stderr_path else ""

    def read_rows(self, limit=20):
        """The server list's rows, top to bottom, read the way a user finds out what a row is:
        by double-clicking it (the stand-in opener records its text). Walks down the list from
        its top edge in small steps, each double-click followed by a click on "查看帮助": once the
        help page is opened, the double-click before it has been handled. A step that opens
        nothing lies on the header; the first step below the last row hits the empty area, where
        the dialog answers with its message box, which is closed again."""
        left, top, _, height = SERVER_LIST_RECT
        _, window_height = self.geometry()
        list_pixels = round(height * window_height / DIALOG_SIZE[1])
        rows = []
        seen = len(self.opened_servers())
        for dy in range(2, list_pixels, 4):
            helps = len(self.opened()) - len(self.opened_servers())
            self.click(left + 20, top, repeat=2, pixel_dy=dy)
            self.click(*HELP_BUTTON_CENTRE)
            wait_until(
                lambda: self.message_boxes() or
                len(self.opened()) - len(self.opened_servers()) > helps, 20,
                "the double-click and the help click to be handled")
            if self.message_boxes():
                self.display.xdotool("key", "--clearmodifiers", "Escape")
                wait_until(lambda: not self.message_boxes(), 20, "the message box to close")
                return rows
            opened = self.opened_servers()
            if len(opened) > seen:
                seen = len(opened)
                if not rows or rows[-1] != opened[-1]:
                    rows.append(opened[-1])
            if len(rows) > limit:
                break
        return rows


class WineClient(Client):
    """The Windows build, trevask.exe, under Wine in the lab's client namespace.

    tests/windows/wine-run starts it with a wineserver of its own: Wine opens the program's
    sockets in the wineserver, so the server is started here, inside the client's namespace, in a
    private server folder, and ended with the program. The .exe is copied into the work directory,
    so conf.dat lands beside it. Opening an http address goes through Wine's winebrowser, which
    runs the first xdg-open on PATH: the lab's stand-in opener, as for the Linux program.

    With no window manager on our Xvfb, Wine leaves the frame to the absent manager: the X window
    is the dialog's client area, so the dialog-unit points map to it as for the Linux window."""

    program_name = "trevask.exe"

    def __init__(self, lab, display, binary, work_dir, prefix=None):
        super().__init__(lab, display, binary, work_dir)
        self.prefix = prefix or os.environ.get("TREVASK_WINEPREFIX")

    def environment(self):
        env = super().environment()
        if self.prefix:
            env["TREVASK_WINEPREFIX"] = str(self.prefix)
        return env

    def command(self):
        return [str(WINE_RUN), str(self.binary)]

    def wait_window(self, timeout=120):
        # A first run makes the Wine prefix (wineboot) before the program starts.
        return super().wait_window(timeout)

    def program_pid(self):
        """The pid of the Windows program itself: Wine names its process after the .exe. (Each
        lab runs in a pid namespace of its own, where one client runs at a time.)"""
        for entry in Path("/proc").iterdir():
            try:
                if entry.name.isdigit() and (entry / "comm").read_text().strip() == \
                        self.program_name:
                    return int(entry.name)
            except OSError:
                continue
        return None

    def program_running(self):
        return self.program_pid() is not None

    def peak_rss_kib(self):
        return super().peak_rss_kib() if self.program_pid() else 0


def is_windows_program(binary):
    return str(binary).endswith(".exe")


def make_client(lab, display, binary, work_dir):
    """A Client for the Linux program, a WineClient for the Windows one (a .exe)."""
    kind = WineClient if is_windows_program(binary) else Client
    return kind(lab, display, binary, work_dir)


def expected_conf(urls):
    return "[USER]\r\nip=" + ";".join(urls) + "\r\n[SYSTEM]\r\n"


def conf_urls(text):
    for line in text.split("\r\n"):
        if line.startswith("ip="):
            return [url for url in line[3:].split(";") if url]
    return []


def temp_dir(prefix):
    return Path(tempfile.mkdtemp(prefix=prefix))
