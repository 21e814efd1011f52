"""Running trevask-find in the lab, as a script or a monitoring check runs it.

Shared by the finder's lab tests (tests/lab/test_lab_finder.py) and its benchmark
(bench/lab/finder.py). The program is copied into a work directory of its own, so that its
conf.dat lands beside it (and beside a window's copy put there too), and runs in the lab's client
namespace: trevask-find itself, or trevask-find.exe under Wine with a wineserver of its own there
(tests/windows/wine-run), as labrun.WineClient runs the window. Standard output is read as it
comes, each line with the moment it arrived; every wait is bounded.
"""

import os
import shutil
import signal
import subprocess
import threading
import time
from pathlib import Path

import labrun

# Linux keeps the first 15 bytes of a program's name for its process.
COMM_LENGTH = 15


class Finder:
    """One copy of trevask-find (or trevask-find.exe) in work_dir, run in the lab's client."""

    def __init__(self, lab, binary, work_dir, prefix=None):
        self.lab = lab
        self.dir = Path(work_dir)
        self.dir.mkdir(parents=True, exist_ok=True)
        self.windows = labrun.is_windows_program(binary)
        self.binary = self.dir / Path(binary).name
        if not self.binary.exists():
            shutil.copy2(binary, self.binary)
        self.conf = self.dir / "conf.dat"
        self.prefix = prefix or os.environ.get("TREVASK_WINEPREFIX")
        self.process = None
        self.started_at = None
        self.lines = []  # (seconds on the monotonic clock, line without its end)
        self.peak_kib = 0
        self._reader = None
        self._stderr_path = None

    def command(self, args):
        if self.windows:
            return [str(labrun.WINE_RUN), str(self.binary), *args]
        return [str(self.binary), *args]

    def environment(self):
        env = dict(self.lab.env)
        if self.windows and self.prefix:
            env["TREVASK_WINEPREFIX"] = str(self.prefix)
        return env

    def start(self, *args, stdout=None):
        """Starts the program; standard output is read here, or goes to the file stdout names."""
        runs = len(list(self.dir.glob("finder-stderr-*.txt")))
        self._stderr_path = self.dir / f"finder-stderr-{runs + 1}.txt"
        self.lines = []
        self.peak_kib = 0
        with open(self._stderr_path, "w") as stderr, \
                open(stdout or os.devnull, "wb") as out:
            self.started_at = time.monotonic()
            self.process = subprocess.Popen(
                self.lab.exec_argv("client", self.command(args)), cwd=self.dir,
                env=self.environment(), stdin=subprocess.DEVNULL,
                stdout=out if stdout else subprocess.PIPE, stderr=stderr)
        self._reader = threading.Thread(target=self._read_lines, daemon=True)
        if not stdout:
            self._reader.start()
        return self

    def _read_lines(self):
        for raw in self.process.stdout:
            # A Windows console program ends its lines with CR LF.
            self.lines.append((time.monotonic(), raw.decode("utf-8", "replace").rstrip("\r\n")))

    def wait(self, timeout=120):
        """Waits for the program's end, noting its peak memory on the way; answers its exit
        status. Fails after timeout seconds (stretched by labrun.patience())."""
        timeout *= labrun.patience()
        deadline = time.monotonic() + timeout
        while self.process.poll() is None:
            self._note_peak()
            if time.monotonic() > deadline:
                raise labrun.LabError(f"trevask-find did not end within {timeout} s")
            time.sleep(0.005)
        if self._reader.is_alive():
            self._reader.join(timeout)
        if self.process.stdout and not self._reader.is_alive():
            self.process.stdout.close()
        return self.process.returncode

    def _note_peak(self):
        """VmHWM of the program itself, which only grows while it runs. (Not the resource
        usage at its end: that also counts `ip netns exec`, which became the program.)"""
        pid = self.program_pid()
        try:
            for line in Path(f"/proc/{pid}/status").read_text().splitlines():
                if line.startswith("VmHWM:"):
                    self.peak_kib = max(self.peak_kib, int(line.split()[1]))
        except (OSError, TypeError):
            pass

    def run(self, *args, timeout=120, stdout=None):
        """Runs the program to its end; answers (exit status, stdout lines, stderr)."""
        self.start(*args, stdout=stdout)
        status = self.wait(timeout)
        return status, self.printed(), self.stderr()

    def printed(self):
        return [line for _, line in self.lines]

    def stderr(self):
        return self._stderr_path.read_text(errors="replace") if self._stderr_path else ""

    def program_pid(self):
        """The pid of the program itself once it runs: `ip netns exec` becomes it, and for the
        .exe it is Wine's process named after it (each lab runs in a pid namespace of its own,
        where one finder runs at a time)."""
        name = self.binary.name[:COMM_LENGTH]
        candidates = [Path(f"/proc/{self.process.pid}")] if not self.windows else \
            Path("/proc").iterdir()
        for entry in candidates:
            try:
                if entry.name.isdigit() and (entry / "comm").read_text().strip() == name:
                    return int(entry.name)
            except OSError:
                continue
        return None

    def interrupt(self, signum=signal.SIGINT):
        """Sends signum to the program, as Ctrl-C in its terminal would (Wine turns SIGINT into
        the console's Ctrl-C event)."""
        pid = labrun.wait_until(self.program_pid, 60, "trevask-find to run")
        os.kill(pid, signum)
        return time.monotonic()

    def peak_rss_kib(self):
        """The program's peak resident memory as last seen while it ran."""
        return self.peak_kib

    def conf_bytes(self):
        return self.conf.read_bytes() if self.conf.exists() else None

    def kill(self):
        if self.process and self.process.returncode is None:
            self.process.kill()
            self.wait(30)
