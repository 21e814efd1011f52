#!/usr/bin/env python3
"""The whole search behind slow and lossy links (bench/run starts it inside private namespaces):
the lab's wan set (servers early in its /24 and three at its very end) with the client's link
quiet, behind 150 +- 30 ms each way, and behind that with 4 % of the frames lost each way, each in
a lab of its own. For each: the link's own round trip and loss, measured with node-status
requests; the whole search of the window and of trevask-find and the servers they missed; the
pipeline a user would otherwise write (nbtscan over the /24, then curl on ports 80 and 81 of
every host it lists) on the same link; and the programs' peak memory. Before every search the
client's neighbour table is emptied, so that each resolves every address anew. Prints figures;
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
import labbench  # noqa: E402
import labrun  # noqa: E402
from bench import peer_pipeline  # noqa: E402

# The quiet search before it waited for late answers or asked silent addresses again (the
# search of commit bf5b538), measured by this benchmark on the machine it was written on:
# bench/lab/links.py --binary build/release/src/qt/trevask --runs 5. The quiet targets are
# ratios to these.
BEFORE_QUIET_WINDOW_S = 4.88
BEFORE_QUIET_FINDER_S = 4.90
QUIET_TARGET = 1.1
SLOW_TARGET = 1.35  # the slow link's whole search, to the quiet one's
MISSES_TARGET = 1  # servers missed in all the lossy link's searches
ROUND_TRIPS = 100
ROUND_TRIP_HOST = "wan20"

LINKS = (("quiet", ()),
         ("slow", (labrun.wan_link(),)),
         ("lossy", (labrun.wan_link(loss=labrun.WAN_LOSS_PERCENT),)))

# Node-status requests to one host from a port of their own, one every 50 ms, each with a
# transaction id of its own; prints how many were sent and each round trip that came back.
ROUND_TRIP_SCRIPT = r"""
import socket, struct, sys, time
address, count, request = sys.argv[1], int(sys.argv[2]), bytes.fromhex(sys.argv[3])
sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
sock.settimeout(0.01)
sent, trips = {}, []
def take_until(moment, all_back_ends=False):
    while time.monotonic() < moment and not (all_back_ends and not sent):
        try:
            data, _ = sock.recvfrom(2048)
        except socket.timeout:
            continue
        ident = struct.unpack("!H", data[:2])[0] if len(data) >= 2 else None
        if ident in sent:
            trips.append(time.monotonic() - sent.pop(ident))
for ident in range(1, count + 1):
    sent[ident] = time.monotonic()
    sock.sendto(struct.pack("!H", ident) + request[2:], (address, 137))
    take_until(time.monotonic() + 0.05)
take_until(time.monotonic() + 2.0, all_back_ends=True)
print(count, *(f"{trip:.4f}" for trip in trips))
"""


def round_trips(lab):
    """(requests sent, round trips in seconds of those answered) to ROUND_TRIP_HOST."""
    argv = ["python3", "-c", ROUND_TRIP_SCRIPT, lab.address(ROUND_TRIP_HOST), str(ROUND_TRIPS),
            labrun.NODE_STATUS_REQUEST.hex()]
    fields = labrun.run(lab.exec_argv("client", argv)).stdout.split()
    return int(fields[0]), [float(trip) for trip in fields[1:]]


def window_search(lab, display, binary, work_dir):
    run = labbench.timed_search(lab, display, binary, work_dir)
    return run["search"], run["found"], run["rss"]


def finder_search(lab, binary, work_dir):
    finder = finderrun.Finder(lab, binary, work_dir)
    finder.start()
    finder.wait(300)
    return time.monotonic() - finder.started_at, finder.printed(), finder.peak_rss_kib()


def peer_search(lab, net):
    scan_s, curl_s, _, found = peer_pipeline(lab, net)
    return scan_s + curl_s, found, 0


def measure_link(args, name, links, out):
    lab = labrun.Lab(out / f"lab-{name}", ["wan"], lab_id=f"l{name[0]}{os.getpid()}",
                     links=links)
    runs = args.lossy_runs if name == "lossy" else args.runs
    with lab, labrun.Display(lab) as display:
        net = labbench.lab_network(lab)
        result = {"expected": lab.expected(), "trips": round_trips(lab), "runs": runs}
        searches = {
            "window": lambda n: window_search(lab, display, args.binary, out / f"w-{name}-{n}"),
            "finder": lambda n: finder_search(lab, args.finder, out / f"f-{name}-{n}"),
            "peer": lambda n: peer_search(lab, net),
        }
        for who, search in searches.items():
            result[who] = []
            for n in range(runs):
                lab.forget_neighbours()
                result[who].append(search(n))
        return result


def row(label, cells, note=""):
    print(f"  {label:<40}" + "".join(f"{cell:>14}" for cell in cells) + f"  {note}")


def missed(result, who):
    count = sum(len(set(result["expected"]) - set(found)) for _, found, _ in result[who])
    return count, result["runs"] * len(result["expected"])


def report(command, results):
    names = [name for name, _ in LINKS]
    print(f"\n$ {command}")
    print("the wan set; medians of the runs; whole search = key press -> conf.dat written "
          "(window), start -> exit (trevask-find, nbtscan + curl)\n")
    row("", names)
    row("searches of each", [str(results[name]["runs"]) for name in names])
    trips = {name: results[name]["trips"] for name in names}
    row("link: round trip of a node-status request",
        [f"{1000 * statistics.median(trip[1]):.1f} ms" if trip[1] else "-"
         for trip in trips.values()],
        f"to {ROUND_TRIP_HOST}, {ROUND_TRIPS} requests")
    row("link: frames lost each way",
        [f"{100 * (1 - (len(trip[1]) / trip[0]) ** 0.5):.1f} %" for trip in trips.values()],
        "from the requests not answered")
    for who, title, before in (("window", "window", BEFORE_QUIET_WINDOW_S),
                               ("finder", "trevask-find", BEFORE_QUIET_FINDER_S),
                               ("peer", "nbtscan + curl", None)):
        print()
        seconds = {name: statistics.median(s for s, _, _ in results[name][who])
                   for name in names}
        row(f"{title}: whole search", [f"{seconds[name]:.3f} s" for name in names],
            "runs: " + " | ".join(", ".join(f"{s:.2f}" for s, _, _ in results[name][who])
                                  for name in names))
        if before:
            row(f"{title}: quiet, to before ({before:.2f} s)",
                [f"{seconds['quiet'] / before:.3f}", "", ""], f"target <= {QUIET_TARGET}")
        row(f"{title}: to the quiet search", ["", *(f"{seconds[name] / seconds['quiet']:.3f}"
                                                   for name in names[1:])],
            f"target slow <= {SLOW_TARGET}" if before else "")
        row(f"{title}: servers missed", ["%d of %d" % missed(results[name], who)
                                         for name in names],
            f"target lossy <= {MISSES_TARGET}" if before else "")
        if before:
            peaks = {name: max(kib for _, _, kib in results[name][who]) / 1024 for name in names}
            row(f"{title}: peak resident memory", [f"{peaks[name]:.1f} MiB" for name in names],
                "target: flat")
    for name in names:
        for who in ("window", "finder", "peer"):
            counts = {}
            for _, found, _ in results[name][who]:
                for url in set(results[name]["expected"]) - set(found):
                    counts[url] = counts.get(url, 0) + 1
            if counts:
                print(f"\n  {name}, {who} missed: " +
                      ", ".join(f"{url} x{count}" for url, count in sorted(counts.items())),
                      end="")
    print()


def main():
    parser = labbench.argument_parser(__doc__)
    parser.add_argument("--finder", default=None, help="trevask-find (default: beside --binary)")
    parser.add_argument("--lossy-runs", type=int, default=10,
                        help="searches of each on the lossy link (default 10)")
    parser.add_argument("--command", default=" ".join(sys.argv))
    args = parser.parse_args()
    args.finder = args.finder or str(Path(args.binary).parent / "trevask-find")
    results = labbench.in_out_dir(
        args, "trevask-bench-links-",
        lambda out: {name: measure_link(args, name, links, out) for name, links in LINKS})
    report(args.command, results)
    return 0


if __name__ == "__main__":
    sys.exit(main())
