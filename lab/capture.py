"""Watching the lab client's links during one search: sweep_capture.py beside this file, run in
the client's network namespace. Shared by the lab cases that check the sweep's requests and by
the lab benchmarks that time them."""

import subprocess
import sys
from pathlib import Path

import labrun

CAPTURE = Path(__file__).resolve().parent / "sweep_capture.py"
CAPTURE_SECONDS = 300


class Capture:
    """sweep_capture.py in the client's namespace, for one search: the node-status requests on
    the wire while it is entered, as (seconds, address) in `requests` once it is left, and each
    line's fields after its time in `records`. options are sweep_capture.py's own: with
    --answers, `requests` holds the answers that came instead; with --every, every request."""

    def __init__(self, lab, out_path, options=()):
        self.lab = lab
        self.out_path = out_path
        self.options = list(options)
        self.requests = []
        self.records = []

    def __enter__(self):
        # Every address is resolved anew, so each run leaves the same frames (and no retry of an
        # earlier run's resolution counts as a request).
        self.lab.forget_neighbours()
        self.out = open(self.out_path, "w")
        self.process = subprocess.Popen(
            self.lab.exec_argv("client", [sys.executable, str(CAPTURE), "--seconds",
                                          str(CAPTURE_SECONDS), *self.options]), stdout=self.out)
        labrun.wait_until(lambda: Path(self.out_path).read_text().startswith("ready"), 30,
                          "the capture to start")
        return self

    def __exit__(self, *exc):
        labrun.end_process(self.process)
        self.out.close()
        lines = [line.split() for line in Path(self.out_path).read_text().splitlines()[1:]]
        self.requests = [(float(fields[0]), fields[1]) for fields in lines if fields]
        self.records = [fields[1:] for fields in lines if fields]
