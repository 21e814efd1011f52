#!/usr/bin/env python3
"""Side by side in one lab run (bench/run starts it inside private namespaces): trevask's whole
search, the sweep's nominal waits plus the probes' own cost, and the pipeline a user
would otherwise reach for (nbtscan over the /24, then curl on ports 80 and 81 of every host it
lists). Also the time to the window and the peak resident memory. Prints figures; asserts
nothing."""

import statistics
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.dont_write_bytecode = True  # keep the source tree free of caches
sys.path.insert(0, str(ROOT / "lab"))
import labbench  # noqa: E402
import labrun  # noqa: E402

PROBE_WORKERS = 5
PROBE_LIMIT_S = 2
USER_AGENT = ("Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 6.1; Trident/4.0; SLCC2; "
              ".NET CLR 2.0.50727; .NET CLR 3.5.30729; .NET CLR 3.0.30729)")

# One host probed the way a probe worker does: the version file on port 80, then on port 81 only
# when the first gave nothing; a server answers 200 with a non-empty body.
PROBE_HOST_SCRIPT = r"""
probe() { # url -> true when it answers 200 with a body within the limit, redirects followed
  local body code
  body=$(mktemp)
  code=$(curl -s -L -A "$UA" -m "$LIMIT" --connect-timeout "$LIMIT" -o "$body" -w '%{http_code}' "$1")
  [[ $code == 200 && -s $body ]]
  local found=$?
  rm -f "$body"
  return $found
}
host=$1
if probe "http://$host/tarvolo/version.txt"; then echo "http://$host/tarvolo"
elif probe "http://$host:81/tarvolo/version.txt"; then echo "http://$host:81/tarvolo"; fi
"""

# What a user types: nbtscan over the /24, then curl on both ports of every host it lists.
PEER_CURL_SCRIPT = r"""
for host in "$@"; do
  for port in 80 81; do
    body=$(mktemp)
    code=$(curl -s -L -m 2 -o "$body" -w '%{http_code}' "http://$host:$port/tarvolo/version.txt")
    if [[ $code == 200 && -s $body ]]; then
      if [[ $port == 80 ]]; then echo "http://$host/tarvolo"; else echo "http://$host:81/tarvolo"; fi
    fi
    rm -f "$body"
  done
done
"""


def timed(argv, **kwargs):
    started = time.monotonic()
    done = subprocess.run(argv, text=True, capture_output=True, timeout=300, **kwargs)
    return time.monotonic() - started, done.stdout


def probes_own_cost(lab, hosts):
    """The probe phase alone: the answering hosts shared by five workers, as curl runs them."""
    script = f'export UA="{USER_AGENT}" LIMIT={PROBE_LIMIT_S}\n' + \
        "printf '%s\\n' \"$@\" | xargs -P {workers} -n 1 bash -c {probe} probe".format(
            workers=PROBE_WORKERS, probe=quote(PROBE_HOST_SCRIPT))
    seconds, out = timed(lab.exec_argv("client", ["bash", "-c", script, "probes", *hosts]))
    return seconds, sorted(out.split())


def quote(text):
    return "'" + text.replace("'", "'\\''") + "'"


def peer_pipeline(lab, net):
    scan_seconds, listing = timed(lab.exec_argv("client", ["nbtscan", "-q", f"{net}.0/24"]))
    listed = [line.split()[0] for line in listing.splitlines() if line.strip()]
    curl_seconds, out = timed(
        lab.exec_argv("client", ["bash", "-c", PEER_CURL_SCRIPT, "peer", *listed]))
    return scan_seconds, curl_seconds, listed, sorted(out.split())


def our_search(lab, display, binary, work_dir):
    run = labbench.timed_search(lab, display, binary, work_dir)
    again = labrun.make_client(lab, display, binary, work_dir)
    again.start()
    run["window_remembered"] = again.wait_window()
    again.close()
    return run


def row(label, value, note=""):
    print(f"  {label:<58} {value:>12}  {note}")


def report(runs, waits, probes, probe_found, peer, expected, net):
    searches = [run["search"] for run in runs]
    search = statistics.median(searches)
    bound = waits + probes
    scan_s, curl_s, listed, peer_found = peer
    print(f"\nlab {net}.0/24, {len(runs)} run(s) of trevask; medians where several\n")
    row("trevask: whole search (key press -> conf.dat written)", f"{search:.3f} s",
        "runs: " + ", ".join(f"{s:.3f}" for s in searches))
    row(f"nominal sweep waits ({labbench.SWEPT_ADDRESSES} x 20 ms x 1 prefix)", f"{waits:.3f} s")
    row(f"probes' own cost (curl, {PROBE_WORKERS} workers, answering hosts)", f"{probes:.3f} s")
    row("waits + probes", f"{bound:.3f} s")
    row("ratio whole search / nominal sweep waits", f"{search / waits:.3f}",
        "target <= 1.05: the probes overlap the sweep")
    row("ratio whole search / (waits + probes)", f"{search / bound:.3f}")
    row("peer: nbtscan over the /24", f"{scan_s:.3f} s", f"{len(listed)} hosts listed")
    row("peer: curl on :80 and :81 of every listed host", f"{curl_s:.3f} s")
    row("peer: whole pipeline", f"{scan_s + curl_s:.3f} s")
    row("ratio trevask / peer pipeline", f"{search / (scan_s + curl_s):.3f}", "target <= 0.8")
    row("trevask: time to window shown, no conf.dat",
        f"{statistics.median(r['window'] for r in runs):.3f} s")
    row("trevask: time to window shown, servers remembered",
        f"{statistics.median(r['window_remembered'] for r in runs):.3f} s",
        "remembered servers are probed in the background")
    row("trevask: peak resident memory (VmHWM) after a search",
        f"{max(r['rss'] for r in runs) / 1024:.1f} MiB")

    ours = runs[-1]["found"]
    urls = sorted(set(expected) | set(ours) | set(peer_found) | set(probe_found))
    print("\nfound sets (x = listed)\n")
    print(f"  {'URL':<32} {'expected':>9} {'trevask':>8} {'curl probe':>11} {'nbtscan+curl':>13}")
    for url in urls:
        marks = [url in expected, url in ours, url in probe_found, url in peer_found]
        cells = ["x" if mark else "-" for mark in marks]
        print(f"  {url:<32} {cells[0]:>9} {cells[1]:>8} {cells[2]:>11} {cells[3]:>13}")
    same = sorted(ours) == sorted(expected)
    print(f"\n  trevask's set {'equals' if same else 'DIFFERS FROM'} the expected set; "
          f"listed twice: {len(ours) - len(set(ours))}")


def main():
    args = labbench.argument_parser(__doc__).parse_args()
    measured = labbench.in_bench_lab(args, "trevask-bench-", lambda *lab: measure(args, *lab))
    report(*measured)
    return 0


def measure(args, lab, display, out):
    net = labbench.lab_network(lab)
    expected = lab.expected()
    runs = [our_search(lab, display, args.binary, out / f"client-{n}") for n in range(args.runs)]
    hosts = lab.answering_hosts()  # the queue the probe workers empty
    probes, probe_found = probes_own_cost(lab, hosts)
    peer = peer_pipeline(lab, net)
    waits = labbench.SWEPT_ADDRESSES * labrun.ROUND_WAIT_S
    return runs, waits, probes, probe_found, peer, expected, net


if __name__ == "__main__":
    sys.exit(main())
