"""What the lab benchmarks share (bench/lab/bench.py, bench/lab/windows.py): their command line,
one lab of the bench set on a private display, and one search timed as a user sees it. Prints
nothing itself; the benchmarks print their own tables."""

import argparse
import contextlib
import shutil
import time
from pathlib import Path

import labrun

SWEPT_ADDRESSES = 254  # .1 to .254 of the lab's one /24, the client's own included


def argument_parser(description):
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--binary", required=True, help="the Linux program")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--out", default=None, help="keep the run's files here")
    return parser


def in_out_dir(args, temp_prefix, measure):
    """Answers measure(out): out is --out, or a temporary directory removed at the end."""
    out = Path(args.out) if args.out else labrun.temp_dir(temp_prefix)
    try:
        return measure(out)
    finally:
        if not args.out:
            shutil.rmtree(out, ignore_errors=True)


def in_bench_lab(args, temp_prefix, measure):
    """Brings up a lab of the bench set and a private display, answers measure(lab, display,
    out) and takes both down again. out is --out, or a temporary directory removed at the end."""

    def in_lab(out):
        lab = labrun.Lab(out / "lab", ["bench"])
        with lab, labrun.Display(lab) as display:
            return measure(lab, display, out)

    return in_out_dir(args, temp_prefix, in_lab)


def lab_network(lab):
    """The lab's /24 as its first three octets."""
    return lab.address("client").rsplit(".", 1)[0]


def timed_search(lab, display, binary, work_dir, watch=None):
    """One start of the program and one search, as a user makes them: seconds to the window
    shown, seconds from the key to conf.dat written, the peak resident memory after the search
    (KiB) and the servers found. watch, a context manager, is entered once the window is shown
    and left once conf.dat is written."""
    client = labrun.make_client(lab, display, binary, work_dir)
    client.start()
    to_window = client.wait_window()
    with watch or contextlib.nullcontext():
        pressed = client.start_search()
        conf = client.wait_conf(timeout=180, interval=0.002)
        search = time.monotonic() - pressed
    client.round_trip()
    rss = client.peak_rss_kib()
    client.close()
    return {"window": to_window, "search": search, "rss": rss, "found": labrun.conf_urls(conf)}
