#!/usr/bin/env python3
"""The Windows build beside the Linux build in one lab run (bench/windows starts it inside
private namespaces): for each, the sweep's pacing (the span from the first node-status request
on the wire to the last, against the nominal 253 x 20 ms) and the whole search (key press to
conf.dat written), over the same lab set as bench/run. trevask.exe runs under Wine in the lab's
client namespace. Prints figures; asserts nothing."""

import statistics
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.dont_write_bytecode = True  # keep the source tree free of caches
sys.path.insert(0, str(ROOT / "lab"))
import labbench  # noqa: E402
import labrun  # noqa: E402
from capture import Capture  # noqa: E402
from labbench import SWEPT_ADDRESSES  # noqa: E402

NOMINAL_SPAN_S = (SWEPT_ADDRESSES - 1) * labrun.ROUND_WAIT_S

def one_search(lab, display, binary, work_dir):
    capture = Capture(lab, work_dir.parent / f"{work_dir.name}-capture.txt")
    run = labbench.timed_search(lab, display, binary, work_dir, watch=capture)
    times = [at for at, _ in capture.requests]
    run["span"] = max(times) - min(times) if len(times) > 1 else float("nan")
    run["asked"] = len(capture.requests)
    return run


def escape_during_sweep(lab, display, binary, work_dir):
    """Seconds from Escape, pressed while the sweep runs, to the end of the program's own
    process, and to the end of everything it started with (for the .exe: Wine's start script,
    after the wineserver has ended too)."""
    client = labrun.make_client(lab, display, binary, work_dir)
    client.start()
    client.wait_window()
    asked_before = lab.log("twice", "netbios").count("request from")
    client.start_search()
    labrun.wait_until(lambda: lab.log("twice", "netbios").count("request from") > asked_before,
                      60, "the sweep to reach host twice")
    pressed = time.monotonic()
    client.press("Escape")
    labrun.wait_until(lambda: not client.program_running(), 30, "the program to end",
                      interval=0.002)
    program_ended = time.monotonic() - pressed
    client.wait_exit()
    return program_ended, time.monotonic() - pressed


def row(label, linux, windows, note=""):
    print(f"  {label:<48} {linux:>12} {windows:>12}  {note}")


def report(command, runs, expected, net):
    def median(kind, key):
        return statistics.median(run[key] for run in runs[kind])

    print(f"\n$ {command}")
    print(f"lab {net}.0/24 (set bench), {len(runs['linux'])} search(es) per build, medians\n")
    row("", "Linux", "Windows", "")
    spans = {kind: median(kind, "span") for kind in runs}
    searches = {kind: median(kind, "search") for kind in runs}
    row("addresses asked (seen on the wire)", f"{median('linux', 'asked'):.0f}",
        f"{median('windows', 'asked'):.0f}",
        f"of {SWEPT_ADDRESSES}: the request to its own address goes over loopback")
    row("sweep span, first request -> last", f"{spans['linux']:.3f} s",
        f"{spans['windows']:.3f} s",
        "runs: " + " | ".join(", ".join(f"{run['span']:.3f}" for run in runs[kind])
                              for kind in runs))
    row(f"sweep pacing: span / ({SWEPT_ADDRESSES - 1} x 20 ms)",
        f"{spans['linux'] / NOMINAL_SPAN_S:.3f}", f"{spans['windows'] / NOMINAL_SPAN_S:.3f}",
        "target <= 1.05")
    row("whole search (key press -> conf.dat written)", f"{searches['linux']:.3f} s",
        f"{searches['windows']:.3f} s",
        "runs: " + " | ".join(", ".join(f"{run['search']:.3f}" for run in runs[kind])
                              for kind in runs))
    row("whole search, Windows / Linux", "", f"{searches['windows'] / searches['linux']:.3f}",
        "target within 10 % (0.90 .. 1.10)")
    for index, what in enumerate(("program ended", "all it started ended")):
        row(f"Escape in the sweep -> {what}",
            f"{statistics.median(run['escape'][index] for run in runs['linux']):.3f} s",
            f"{statistics.median(run['escape'][index] for run in runs['windows']):.3f} s",
            "Windows: Wine's own end included" if index else "")
    row("time to window shown, no conf.dat", f"{median('linux', 'window'):.3f} s",
        f"{median('windows', 'window'):.3f} s", "Windows: Wine's start-up included")
    row("peak resident memory (VmHWM) after a search",
        f"{max(run['rss'] for run in runs['linux']) / 1024:.1f} MiB",
        f"{max(run['rss'] for run in runs['windows']) / 1024:.1f} MiB",
        "Windows: the .exe's Wine process")
    for kind in runs:
        found = runs[kind][-1]["found"]
        same = sorted(found) == sorted(expected)
        print(f"\n  {kind}: found {len(found)} server(s), "
              f"{'the expected set' if same else 'NOT the expected set: ' + ' '.join(found)}")


def main():
    parser = labbench.argument_parser(__doc__)
    parser.add_argument("--exe", required=True, help="the Windows program, trevask.exe")
    parser.add_argument("--command", default=" ".join(sys.argv))
    args = parser.parse_args()
    runs, expected, net = labbench.in_bench_lab(args, "trevask-bench-windows-",
                                                lambda *lab: measure(args, *lab))
    report(args.command, runs, expected, net)
    return 0


def measure(args, lab, display, out):
    net = labbench.lab_network(lab)
    expected = lab.expected()
    runs = {"linux": [], "windows": []}
    for n in range(args.runs):  # alternating, so both see the same machine load
        runs["linux"].append(one_search(lab, display, args.binary, out / f"linux-{n}"))
        runs["windows"].append(one_search(lab, display, args.exe, out / f"windows-{n}"))
        for kind, program in (("linux", args.binary), ("windows", args.exe)):
            runs[kind][-1]["escape"] = escape_during_sweep(
                lab, display, program, out / f"{kind}-{n}-escape")
    return runs, expected, net


if __name__ == "__main__":
    sys.exit(main())
