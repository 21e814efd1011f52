#!/usr/bin/env python3
"""End-to-end tests: the real trevask in a lab LAN (lab/lab), used through its window.

Run one case:  lab/isolated python3 tests/lab/test_lab.py --binary PATH Search.test_...
ctest runs each case as its own test, lab.test_lab.CLASS.test_... (label lab), inside
scripts/test's private network namespace.
"""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import unittest
from pathlib import Path

sys.dont_write_bytecode = True  # keep the source tree free of caches
sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "lab"))
import labrun  # noqa: E402

BINARY = None
SKIPPED_EXIT_CODE = 77
SANITIZER_REPORTS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                     "WARNING: ThreadSanitizer")
TOOLS = ("ip", "unshare", "Xvfb", "xdotool", "nmbd", "nginx", "python3")


def skip_unless(condition, reason):
    """Skips a case that cannot run here; under CI, where everything must run, fails instead."""
    if condition:
        return
    if os.environ.get("CI") == "true":
        raise AssertionError(f"cannot run: {reason}")
    raise unittest.SkipTest(reason)


class LabCase(unittest.TestCase):
    """A lab of the given hosts, a private X server and a work directory for the client."""

    hosts = ("base",)

    def setUp(self):
        skip_unless(not os.environ.get("LAB_NOT_ROOT") and os.geteuid() == 0,
                    "the lab needs root (network namespaces)")
        missing = [tool for tool in TOOLS if shutil.which(tool) is None]
        skip_unless(not missing, f"missing tools: {' '.join(missing)} (run scripts/setup)")
        skip_unless(BINARY and Path(BINARY).is_file(), f"no trevask binary at {BINARY}")
        self.work = labrun.temp_dir("trevask-lab-test-")
        self.lab = labrun.Lab(self.work / "lab", self.hosts)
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

    def client(self):
        client = labrun.Client(self.lab, self.display, BINARY, self.work / "client")
        self.clients.append(client)
        client.start()
        client.wait_window()
        return client

    def close(self, client, timeout=30):
        """Escape; answers the exit code and the seconds the program took to end."""
        return client.close(timeout)

    def assert_clean_exit(self, client, code):
        self.assertEqual(code, 0, client.stderr())
        for report in SANITIZER_REPORTS:
            self.assertNotIn(report, client.stderr())

    def assert_found_exactly(self, urls, expected):
        self.assertEqual(len(urls), len(set(urls)), f"listed twice: {urls}")
        self.assertCountEqual(urls, expected)


class Search(LabCase):
    def test_finds_exactly_the_servers_and_saves_them(self):
        client = self.client()
        client.start_search()
        conf = client.wait_conf()
        found = labrun.conf_urls(conf)
        self.assert_found_exactly(found, self.lab.expected())
        self.assertEqual(conf, labrun.expected_conf(found))
        client.round_trip()
        code, _ = client.close()
        self.assert_clean_exit(client, code)
        self.assertEqual(client.opened_servers(), [], "several servers found: none is opened")


class SingleServer(LabCase):
    hosts = ("single",)

    def test_the_only_server_is_opened_once(self):
        (expected,) = self.lab.expected()
        client = self.client()
        client.start_search()
        self.assertEqual(client.wait_conf(), labrun.expected_conf([expected]))
        labrun.wait_until(client.opened_servers, 20, "the server to be opened")
        client.round_trip()
        code, _ = client.close()
        self.assert_clean_exit(client, code)
        self.assertEqual(client.opened_servers(), [expected])


class Restart(LabCase):
    hosts = ("samba81", "web80", "web80-81", "garbage", "notfound")
    dead_host = "web80-81"

    def test_lists_the_remembered_servers_that_answer_before_any_search(self):
        first = self.client()
        first.start_search()
        remembered = labrun.conf_urls(first.wait_conf())
        code, _ = first.close()
        self.assert_clean_exit(first, code)
        dead_url = f"http://{self.lab.address(self.dead_host)}/tarvolo"
        self.assertIn(dead_url, remembered)
        self.lab.stop(self.dead_host)

        second = self.client()
        # The window opens at once and lists each remembered server that answers as it does; the
        # last stored one leads.
        expected = [url for url in reversed(remembered) if url != dead_url]
        labrun.wait_until(lambda: second.read_rows() == expected, 60,
                          f"the remembered servers {expected} to be listed")
        code, _ = second.close()
        self.assert_clean_exit(second, code)
        requests = self.lab.log("web80", "netbios").count("request from")
        self.assertEqual(requests, 1, "the second start must not search")
        self.assertEqual(labrun.conf_urls(second.conf_text()), remembered)


class CloseDuringSearch(LabCase):
    # How long the program may take to end after the key (seconds).
    close_bound = 30

    def close_when(self, moment, what):
        client = self.client()
        client.start_search()
        labrun.wait_until(moment, 60, what)
        code, seconds = self.close(client, timeout=self.close_bound)
        print(f"closed during {what}: exited after {seconds:.3f} s", file=sys.stderr)
        self.assert_clean_exit(client, code)
        self.assertIsNone(client.conf_text(), "an interrupted search saves nothing")
        self.assertEqual(client.opened_servers(), [])

    def test_during_the_sweep(self):
        self.close_when(lambda: "request from" in self.lab.log("twice", "netbios"),
                        "the sweep (host twice asked)")

    def test_during_the_probes(self):
        self.close_when(lambda: "/tarvolo/version.txt" in self.lab.log("stall", "web"),
                        "the probes (stalled web server asked)")


class HostileHosts(LabCase):
    # No host that answers twice here: the flood's datagrams between its two answers would make
    # it a host that answered twice, not in a row, which is rightly listed twice.
    hosts = ("hostile", "samba81", "web80", "web80-81", "notfound", "redirect", "silent")

    def test_good_servers_are_found_and_the_window_answers_during_the_flood(self):
        client = self.client()
        client.start_search()
        labrun.wait_until(lambda: "flood started" in self.lab.log("flood", "netbios"), 60,
                          "the flood to start")
        client.round_trip()
        self.assertNotIn("flood ended", self.lab.log("flood", "netbios"),
                         "the window must answer while the flood runs")
        found = labrun.conf_urls(client.wait_conf())
        self.assert_found_exactly(found, self.lab.expected())
        code, _ = client.close()
        self.assert_clean_exit(client, code)
        for host in ("endless", "redirloop", "redirlocal", "redirname"):
            self.assertIn("/tarvolo/version.txt", self.lab.log(host, "web"),
                          f"the hostile host {host} must have been probed")
        self.assertNotIn("/tarvolo", self.lab.log("client", "bait"),
                         "a redirect must not reach the client's own loopback")


def running(pid):
    """True while the process runs; one that has ended but is not yet reaped does not."""
    try:
        return Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


class LabTool(unittest.TestCase):
    """lab/lab itself: down leaves no process and no namespace behind."""

    def test_down_ends_every_process_and_namespace_it_made(self):
        skip_unless(not os.environ.get("LAB_NOT_ROOT") and os.geteuid() == 0,
                    "the lab needs root (network namespaces)")
        work = labrun.temp_dir("trevask-lab-test-")
        self.addCleanup(shutil.rmtree, work, ignore_errors=True)
        lab = labrun.Lab(work / "lab", ["single", "flood"])
        lab.up()
        self.addCleanup(lab.down)
        pids = [int(line.split()[0]) for line in (work / "lab" / "pids").read_text().splitlines()]
        namespaces = (work / "lab" / "namespaces").read_text().split()
        self.assertGreater(len(pids), 0)
        client = subprocess.Popen(lab.exec_argv("client", ["sleep", "300"]))  # a caller's process
        self.addCleanup(client.wait)
        lab.down()
        self.assertEqual([pid for pid in pids if running(pid)], [])
        self.assertEqual(client.wait(timeout=30), -signal.SIGTERM)
        listed = subprocess.run(["ip", "netns", "list"], capture_output=True, text=True).stdout
        self.assertEqual([ns for ns in namespaces if ns in listed.split()], [])


def main():
    global BINARY
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", default=os.environ.get("TREVASK_BINARY"))
    args, rest = parser.parse_known_args()
    BINARY = args.binary
    program = unittest.main(argv=[sys.argv[0], *rest], exit=False, verbosity=2)
    result = program.result
    if not result.wasSuccessful():
        return 1
    if result.skipped and len(result.skipped) == result.testsRun:
        return SKIPPED_EXIT_CODE
    return 0


if __name__ == "__main__":
    sys.exit(main())
