#!/usr/bin/env python3
"""trevask-find in the lab (bench/finder, and bench/run last, start it inside private
namespaces), over the same bench lab as bench/lab/bench.py: each server's line on standard output
after its node-status answer reached the client (captured on the client's link), the whole run
against the sweep's nominal waits (253 x 20 ms for the one /24), the peak resident memory, and the
whole run beside the pipeline a user would otherwise write (nbtscan over the /24, then curl on
ports 80 and 81 of every host it lists), in the same lab. Prints figures; asserts nothing."""

import statistics
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.dont_write_bytecode = True  # keep the source tree free of caches
sys.path.insert(0, str(ROOT / "lab"))
sys.path.insert(0, str(Path(__file__).resolve().parent))
import finderrun  # noqa: E402
from capture import Capture  # noqa: E402
import labbench  # noqa: E402
from bench import peer_pipeline  # noqa: E402
from windows import NOMINAL_SPAN_S  # noqa: E402

# A server whose own version file takes the probe's time limit to answer (the lab's stalled host)
# cannot be listed sooner by anyone: the finder's own delay is that of the others.
PROMPT_SERVER_S = 1.0


def one_run(lab, binary, work_dir):
    finder = finderrun.Finder(lab, binary, work_dir)
    with Capture(lab, work_dir.parent / f"{work_dir.name}-answers.txt", ["--answers"]) as capture:
        finder.start()
        status = finder.wait(180)
        ended = time.monotonic()
    answered = {address: at for at, address in reversed(capture.requests)}
    to_line = {}
    for at, url in finder.lines:
        address = url.split("//", 1)[1].split("/", 1)[0].split(":", 1)[0]
        if address in answered:
            to_line[url] = at - answered[address]
    return {"status": status, "whole": ended - finder.started_at, "rss": finder.peak_rss_kib(),
            "found": finder.printed(), "to_line": to_line, "stderr": finder.stderr()}


def row(label, value, note=""):
    print(f"  {label:<62} {value:>10}  {note}")


def report(command, runs, peer, expected, net):
    wholes = [run["whole"] for run in runs]
    whole = statistics.median(wholes)
    scan_s, curl_s, listed, peer_found = peer
    print(f"\n$ {command}")
    print(f"lab {net}.0/24 (set bench), {len(runs)} run(s) of trevask-find; medians where "
          "several\n")
    row("whole run (start -> exit)", f"{whole:.3f} s",
        "runs: " + ", ".join(f"{s:.3f}" for s in wholes))
    row("nominal sweep waits (253 x 20 ms x 1 prefix)", f"{NOMINAL_SPAN_S:.3f} s")
    row("ratio whole run / nominal sweep waits", f"{whole / NOMINAL_SPAN_S:.3f}",
        "target <= 1.02")
    delays = {}
    for run in runs:
        for url, seconds in run["to_line"].items():
            delays.setdefault(url, []).append(seconds)
    print("\n  node-status answer reached the client -> its line on stdout (median of runs;")
    print("  the answer's time is when the capture read it, a few ms late at worst)\n")
    for url in sorted(delays):
        row(f"  {url}", f"{statistics.median(delays[url]):.3f} s",
            "runs: " + ", ".join(f"{s:.3f}" for s in delays[url]))
    medians = [statistics.median(seconds) for seconds in delays.values()]
    prompt = [seconds for seconds in medians if seconds < PROMPT_SERVER_S]
    if prompt:
        row("answer -> line, servers that answer their version file at once: max",
            f"{max(prompt):.3f} s", f"median {statistics.median(prompt):.3f} s; target <= 0.3 s")
    if medians:
        row("answer -> line, every server: max", f"{max(medians):.3f} s",
            "the stalled server's own 2 s included")
    row("peak resident memory (VmHWM)", f"{max(run['rss'] for run in runs) / 1024:.1f} MiB",
        "target <= 12 MiB")
    row("peer: nbtscan over the /24", f"{scan_s:.3f} s", f"{len(listed)} hosts listed")
    row("peer: curl on :80 and :81 of every listed host", f"{curl_s:.3f} s")
    row("peer: whole pipeline", f"{scan_s + curl_s:.3f} s")
    row("ratio trevask-find / peer pipeline", f"{whole / (scan_s + curl_s):.3f}",
        "target <= 0.75")
    ours = runs[-1]["found"]
    same = sorted(ours) == sorted(expected)
    print(f"\n  exit statuses: {', '.join(str(run['status']) for run in runs)}; the printed set "
          f"{'equals' if same else 'DIFFERS FROM'} the expected set; listed twice: "
          f"{len(ours) - len(set(ours))}; the peer pipeline found {len(peer_found)}")
    for run in runs:
        if run["stderr"]:
            print(f"  standard error of a run: {run['stderr']!r}")


def measure(args, lab, _display, out):
    runs = [one_run(lab, args.binary, out / f"finder-{n}") for n in range(args.runs)]
    net = labbench.lab_network(lab)
    return runs, peer_pipeline(lab, net), lab.expected(), net


def main():
    parser = labbench.argument_parser(__doc__)
    parser.add_argument("--command", default=" ".join(sys.argv))
    args = parser.parse_args()
    runs, peer, expected, net = labbench.in_bench_lab(
        args, "trevask-bench-finder-", lambda *lab: measure(args, *lab))
    report(args.command, runs, peer, expected, net)
    return 0


if __name__ == "__main__":
    sys.exit(main())
