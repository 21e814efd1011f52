"""What the lab tests share: a case in a lab of its own hosts with a private X server, the program
under test started in it, the checks every such test makes, and the runner ctest calls.

Used by tests/lab/test_lab.py (the Linux program) and tests/lab/test_lab_windows.py (trevask.exe
under Wine). Which program a case drives is the one given on the command line: a .exe runs
under Wine (labrun.WineClient), so a Linux case runs unchanged with the Windows program.
"""

import argparse
import os
import shutil
import sys
import unittest
from pathlib import Path

import labrun

BINARY = None
# What the binary's name must end with; the Windows runner asks for a .exe.
BINARY_SUFFIX = ""
SKIPPED_EXIT_CODE = 77
SANITIZER_REPORTS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                     "WARNING: ThreadSanitizer")
TOOLS = ("ip", "unshare", "Xvfb", "xdotool", "nmbd", "nginx", "python3")
WINE_TOOLS = ("wine", "wineserver", "import")
LINK_TOOLS = ("vde_switch", "wirefilter")

# The searches of the lossy link's cases, unless LAB_LOSSY_SEARCHES (set by the build) says
# otherwise.
LOSSY_SEARCHES = 10
# The servers those searches may miss in all: one in two searches, and at least two. A miss is
# chance there (about one server in 140 searched, in the lossy cases of four test commands), and
# the test command runs ten such cases, four of ten searches and six of two: one in three searches
# would fail it about one run in fifty, this about one in five hundred. A search that lost the
# late answers misses three servers in every search, and one that asked no silent address again
# one in five.
MISSES_ALLOWED_PER_SEARCH = 1 / 2
MISSES_ALLOWED_AT_LEAST = 2


def skip_unless(condition, reason):
    """Skips a case that cannot run here; under CI, where everything must run, fails instead."""
    if condition:
        return
    if os.environ.get("CI") == "true":
        raise AssertionError(f"cannot run: {reason}")
    raise unittest.SkipTest(reason)


def needs_tools(tools):
    """Skips (under CI: fails) a case when a tool it runs is not installed."""
    missing = [tool for tool in tools if shutil.which(tool) is None]
    skip_unless(not missing, f"missing tools: {' '.join(missing)} (run scripts/setup)")


def needs_root():
    skip_unless(not os.environ.get("LAB_NOT_ROOT") and os.geteuid() == 0,
                "the lab needs root (network namespaces)")


def lossy_searches():
    text = os.environ.get("LAB_LOSSY_SEARCHES", "")
    return int(text) if text.isdigit() and 1 <= int(text) <= 100 else LOSSY_SEARCHES


def host_of(url):
    """The address of a server URL: http://ADDRESS[:81]/tarvolo."""
    return url.split("//", 1)[1].split("/", 1)[0].split(":", 1)[0]


def assert_few_missed(test, searches, expected):
    """searches: the servers each search found. Each lists only servers of the lab, each once;
    prints how many of all were missed, and fails when that is more than one server for every
    two searches (MISSES_ALLOWED_PER_SEARCH), at least MISSES_ALLOWED_AT_LEAST in all. A host
    that serves the version file on both ports is found by either URL: when the link loses the
    port-80 probe, the port-81 one may answer."""
    missed = []
    hosts = {host_of(url) for url in expected}
    for number, found in enumerate(searches, 1):
        test.assertEqual(len(found), len(set(found)), f"search {number} listed twice: {found}")
        test.assertLessEqual({host_of(url) for url in found}, hosts,
                             f"search {number} found strangers: {found}")
        found_hosts = {host_of(url) for url in found}
        missed += [(number, url) for url in expected if host_of(url) not in found_hosts]
    print(f"{len(missed)} of {len(searches) * len(expected)} servers missed in {len(searches)} "
          f"searches: {missed}", file=sys.stderr)
    allowed = max(MISSES_ALLOWED_AT_LEAST, int(len(searches) * MISSES_ALLOWED_PER_SEARCH))
    test.assertLessEqual(len(missed), allowed, f"missed (search, server): {missed}")


def assert_first_requests_as_before(test, capture, lab):
    """capture: every request of one search on the client's links (capture.Capture with
    --every). Each address of the /24 is first asked in order, from .1 to .254, whatever is asked
    again after; every datagram goes from the search's port, the first one to each address is the
    node-status request as it always was, one asked again the same with its number; no address
    gets more than three; a host that answers is asked once. On a machine so busy that the
    program had not read an answer when its round's wait ran out (the next address was first
    asked a whole wait after it), asking again is what it must do; and each following host that
    answers may then be asked again too, as that late answer cut its round short before its own
    was read."""
    net = lab.address("client").rsplit(".", 1)[0]
    first, first_at, datagrams = [], {}, {}
    for (when, _), (address, kind, *datagram) in zip(capture.requests, capture.records):
        if kind == "udp":
            number = datagrams.get(address, 0) + 1
            test.assertLessEqual(number, labrun.MOST_REQUESTS_PER_ADDRESS, address)
            port, payload = int(datagram[0]), bytes.fromhex(datagram[1])
            test.assertEqual((port, payload),
                             (labrun.SEARCH_PORT, labrun.node_status_request(number)),
                             f"{address}, request {number}")
            datagrams[address] = number
        if address not in first_at:
            first.append(address)
            first_at[address] = when
    test.assertEqual(first, [f"{net}.{host}" for host in range(1, 255)],
                     "the first request to each address, in order")
    answering = set(lab.answering_hosts())
    late_read, late = set(), False
    for address, after in zip(first, first[1:]):
        # The capture stamps frames on the wire, a little after the program sent them.
        wait_ran_out = first_at[after] - first_at[address] >= labrun.ROUND_WAIT_S - 0.002
        late = address in answering and (wait_ran_out or late)
        if late:
            late_read.add(address)
    test.assertEqual({address: datagrams.get(address, 0) for address in answering},
                     {address: datagrams.get(address, 0) if address in late_read else 1
                      for address in answering}, "requests to each host that answers")


class LabCase(unittest.TestCase):
    """A lab of the given hosts, with its links (lab/lab's --link values), a private X server
    and a work directory for the client."""

    hosts = ("base",)
    links = ()

    def setUp(self):
        needs_root()
        needs_tools(TOOLS + (WINE_TOOLS if labrun.is_windows_program(BINARY or "") else ()) +
                    (LINK_TOOLS if self.links else ()))
        skip_unless(BINARY and Path(BINARY).is_file() and BINARY.endswith(BINARY_SUFFIX),
                    f"no trevask{BINARY_SUFFIX} binary at {BINARY}")
        self.work = labrun.temp_dir("trevask-lab-test-")
        self.lab = labrun.Lab(self.work / "lab", self.hosts, links=self.links)
        self.display = labrun.Display(self.lab, log_path=self.work / "xvfb.log")
        self.clients = []
        self.addCleanup(self.tear_down_lab)
        self.lab.up()
        self.display.start()

    def tear_down_lab(self):
        for client in self.clients:
            client.kill()
        ended = self.display.stop()
        if ended is not None:
            print(f"Xvfb had ended by itself with status {ended}", file=sys.stderr)
        self.lab.down()
        if self._outcome_ok():
            shutil.rmtree(self.work, ignore_errors=True)
        else:
            print(f"kept for inspection: {self.work}", file=sys.stderr)

    def _outcome_ok(self):
        result = self._outcome.result
        return not any(test is self for test, _ in result.failures + result.errors)

    def client(self, directory="client"):
        """The program, copied into a directory of the work directory, started, its window
        shown."""
        client = labrun.make_client(self.lab, self.display, BINARY, self.work / directory)
        self.clients.append(client)
        client.start()
        client.wait_window()
        return client

    def close(self, client, timeout=30):
        """Escape; answers the exit code and the seconds the program took to end. The program
        itself must be gone by then (for the .exe, not only Wine's start script)."""
        code, seconds = client.close(timeout)
        self.assertFalse(client.program_running(), "the program still runs after its start ended")
        return code, seconds

    def search_the_lab(self):
        """Starts the program and searches the lab once. The result must be exactly the lab's
        servers, each once, and conf.dat byte for byte what the program writes for that list
        (CRLF lines, the servers in the order they were found: the order differs from run to run,
        so the bytes are built from the list this run found). Answers the client, once its window
        has handled every step of the search, and the servers found."""
        client = self.client()
        client.start_search()
        found = labrun.conf_urls(client.wait_conf())
        self.assert_found_exactly(found, self.lab.expected())
        self.assertEqual(client.conf.read_bytes(), labrun.expected_conf(found).encode())
        client.round_trip()
        return client, found

    def assert_clean_exit(self, client, code):
        self.assertEqual(code, 0, client.stderr())
        for report in SANITIZER_REPORTS:
            self.assertNotIn(report, client.stderr())

    def assert_found_exactly(self, urls, expected):
        self.assertEqual(len(urls), len(set(urls)), f"listed twice: {urls}")
        self.assertCountEqual(urls, expected)


def main(binary_option, binary_variable, binary_suffix=""):
    """Runs the cases named on the command line (run_cases) against the binary given as
    binary_option, or in the environment variable binary_variable."""
    global BINARY, BINARY_SUFFIX
    parser = argparse.ArgumentParser()
    parser.add_argument(binary_option, dest="binary", default=os.environ.get(binary_variable))
    args, rest = parser.parse_known_args()
    BINARY, BINARY_SUFFIX = args.binary, binary_suffix
    return run_cases(rest)


def run_cases(arguments):
    """Runs the cases of the running script named in arguments (all of them when none is), as
    ctest wants it: exit code 0 when they passed, 1 when one failed, SKIPPED_EXIT_CODE when every
    one was skipped."""
    program = unittest.main(argv=[sys.argv[0], *arguments], exit=False, verbosity=2)
    result = program.result
    if not result.wasSuccessful():
        return 1
    if result.skipped and len(result.skipped) == result.testsRun:
        return SKIPPED_EXIT_CODE
    return 0
