#!/usr/bin/env python3
"""Many networks in the lab (bench/run starts it inside private namespaces): the whole search of
the window and of trevask-find with the client on 1, 3 and 8 local networks, each in a lab of its
own (the bench set on the first, a few servers on each further one); in the one-network lab also
trevask-find named the /16 around the lab's far network, which lies behind the lab's router with
servers in one /24 of it only, and trevask-find --fast over the lab's one /24; each beside nbtscan
given the same networks, then curl on ports 80 and 81 of every host it lists. Prints figures;
asserts nothing."""

import os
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
import labrun  # noqa: E402
from bench import PEER_CURL_SCRIPT, timed  # noqa: E402

# The client's local networks in each lab, and the table's sets that put hosts on them. Every lab
# has the far network too, so that the one-network lab's router is there in the others as well.
LABS = ((1, ("bench", "far"), ("lan",)),
        (3, ("bench", "multi", "far"), ("lan", "lan2", "lan3")),
        (8, ("bench", "multi8", "far"), ("lan",) + tuple(f"lan{n}" for n in range(2, 9))))
WHOLE_SEARCH_TARGET = 1.1
WIDE_TARGET_S = 40
FAST_SWEEP_TARGET_S = 1.5


def window_search(lab, display, binary, work_dir):
    run = labbench.timed_search(lab, display, binary, work_dir)
    return run["search"], run["found"]


def finder_run(lab, binary, work_dir, *args, capture_path=None):
    """trevask-find with args from its start to its exit: (seconds, exit status, lines, the
    seconds from its start to the last node-status request on the wire when capture_path is
    given)."""
    finder = finderrun.Finder(lab, binary, work_dir)
    if capture_path is None:
        finder.start(*args)
        status = finder.wait(300)
        return time.monotonic() - finder.started_at, status, finder.printed(), None
    with Capture(lab, capture_path) as capture:
        finder.start(*args)
        status = finder.wait(300)
        ended = time.monotonic()
    last = max((at for at, _ in capture.requests), default=float("nan"))
    return ended - finder.started_at, status, finder.printed(), last - finder.started_at


def peer_pipeline(lab, targets, work_dir):
    """nbtscan over targets (a.b.c.d/n each; several through a file of their addresses), then
    curl on :80 and :81 of every host it lists: (scan s, curl s, hosts listed, servers found)."""
    if len(targets) == 1:
        scan = ["nbtscan", "-q", targets[0]]
    else:
        listing = work_dir / "nbtscan-addresses.txt"
        listing.write_text("".join(f"{t.rsplit('.', 1)[0]}.{h}\n" for t in targets
                                   for h in range(1, 255)))
        scan = ["nbtscan", "-q", "-f", str(listing)]
    scan_s, out = timed(lab.exec_argv("client", scan))
    listed = [line.split()[0] for line in out.splitlines() if line.strip()]
    curl_s, out = timed(lab.exec_argv("client", ["bash", "-c", PEER_CURL_SCRIPT, "peer", *listed]))
    return scan_s, curl_s, listed, sorted(out.split())


def measure_lab(args, count, selectors, networks, out):
    lab = labrun.Lab(out / f"lab-{count}", selectors, lab_id=f"n{count}p{os.getpid()}")
    with lab, labrun.Display(lab) as display:
        # Only the servers of the client's own networks: the far ones are found when named.
        far = lab.network("far")
        expected = sorted(url for url in lab.expected() if f"//{far}." not in url)
        targets = [f"{lab.network(name)}.0/24" for name in networks]
        result = {"count": count, "expected": expected, "window": [], "finder": []}
        for n in range(args.runs):
            seconds, found = window_search(lab, display, args.binary, out / f"w{count}-{n}")
            result["window"].append(seconds)
            result["window_found"] = sorted(found)
        for n in range(args.runs):
            seconds, status, printed, _ = finder_run(lab, args.finder, out / f"f{count}-{n}")
            result["finder"].append(seconds)
            result["finder_found"] = sorted(printed)
            result["finder_status"] = status
        result["peer"] = peer_pipeline(lab, targets, out)
        if count == 1:
            result["wide"] = wide_and_fast(args, lab, far, out)
        return result


def wide_and_fast(args, lab, far, out):
    wide_block = far.rsplit(".", 1)[0] + ".0.0/16"
    far_expected = sorted(url for url in lab.expected() if f"//{far}." in url)
    seconds, status, printed, _ = finder_run(lab, args.finder, out / "wide", wide_block)
    wide = {"block": wide_block, "seconds": seconds, "status": status, "found": sorted(printed),
            "expected": far_expected, "peer": peer_pipeline(lab, [wide_block], out)}
    lan = f"{labbench.lab_network(lab)}.0/24"
    fast = []
    for n in range(args.runs):
        fast.append(finder_run(lab, args.finder, out / f"fast-{n}", "--fast", lan,
                               capture_path=out / f"fast-{n}-capture.txt"))
    return {"wide": wide, "fast": fast, "lan": lan}


def row(label, value, note=""):
    print(f"  {label:<60} {value:>10}  {note}")


def same(found, expected):
    return "equals" if found == expected else "DIFFERS FROM"


def runs_text(values):
    return "runs: " + ", ".join(f"{value:.3f}" for value in values)


def peer_rows(peer, what):
    scan_s, curl_s, listed, found = peer
    row(f"  nbtscan {what}", f"{scan_s:.3f} s", f"{len(listed)} hosts listed")
    row("  curl on :80 and :81 of every listed host", f"{curl_s:.3f} s",
        f"{len(found)} servers")
    row("  nbtscan + curl", f"{scan_s + curl_s:.3f} s")


def report(command, results):
    print(f"\n$ {command}")
    print("medians of the runs; whole search = key press -> conf.dat written (window), "
          "start -> exit (trevask-find)\n")
    one = results[0]
    for result in results:
        count = result["count"]
        window, finder = statistics.median(result["window"]), statistics.median(result["finder"])
        print(f"{count} local network(s), {len(result['expected'])} servers on them")
        note = "" if count == 1 else f"target <= {WHOLE_SEARCH_TARGET}"
        row("  window: whole search", f"{window:.3f} s", runs_text(result["window"]))
        row("  trevask-find: whole run", f"{finder:.3f} s", runs_text(result["finder"]))
        if count != 1:
            row("  window: ratio to one network",
                f"{window / statistics.median(one['window']):.3f}", note)
            row("  trevask-find: ratio to one network",
                f"{finder / statistics.median(one['finder']):.3f}", note)
        peer_rows(result["peer"], f"over the same {count} /24(s)")
        print(f"  found: window {same(result['window_found'], result['expected'])} the expected "
              f"set, trevask-find {same(result['finder_found'], result['expected'])} it "
              f"(exit {result['finder_status']})\n")
    wide, fast, lan = one["wide"]["wide"], one["wide"]["fast"], one["wide"]["lan"]
    print(f"trevask-find {wide['block']} (routed to the lab's router; servers in one /24 of it)")
    row("  whole run at the default rate", f"{wide['seconds']:.3f} s",
        f"target <= {WIDE_TARGET_S} s; exit {wide['status']}")
    row("  servers printed", f"{len(wide['found'])}",
        "the expected set" if wide["found"] == wide["expected"] else
        f"EXPECTED {wide['expected']}")
    peer_rows(wide["peer"], "over the same /16")
    print(f"\ntrevask-find --fast {lan}")
    row("  start -> last node-status request on the wire",
        f"{statistics.median(run[3] for run in fast):.3f} s",
        f"target <= {FAST_SWEEP_TARGET_S} s; " + runs_text([run[3] for run in fast]))
    row("  whole run (start -> exit)", f"{statistics.median(run[0] for run in fast):.3f} s",
        runs_text([run[0] for run in fast]))
    found = sorted(fast[-1][2])
    print(f"  found: {'equals' if found == one['expected'] else 'DIFFERS FROM'} the expected set; "
          f"the peer pipeline over this /24 is above, in the one-network lab")


def main():
    parser = labbench.argument_parser(__doc__)
    parser.add_argument("--finder", default=None, help="trevask-find (default: beside --binary)")
    parser.add_argument("--command", default=" ".join(sys.argv))
    args = parser.parse_args()
    args.finder = args.finder or str(Path(args.binary).parent / "trevask-find")
    results = labbench.in_out_dir(
        args, "trevask-bench-networks-",
        lambda out: [measure_lab(args, count, selectors, networks, out)
                     for count, selectors, networks in LABS])
    report(args.command, results)
    return 0


if __name__ == "__main__":
    sys.exit(main())
