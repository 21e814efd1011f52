#!/usr/bin/env python3
"""End-to-end tests: the real trevask in a lab LAN (lab/lab), used through its window.

Run one case:  lab/isolated python3 tests/lab/test_lab.py --binary PATH Search.test_...
ctest runs each case as its own test, lab.test_lab.CLASS.test_... (label lab), inside
scripts/test's private network namespace.
"""

import shutil
import signal
import subprocess
import sys
import unittest
from pathlib import Path

sys.dont_write_bytecode = True  # keep the source tree free of caches
sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "lab"))
import labcase  # noqa: E402
import labrun  # noqa: E402
from capture import Capture  # noqa: E402
from labcase import LabCase  # noqa: E402


class Search(LabCase):
    def test_finds_exactly_the_servers_and_saves_them(self):
        client, _ = self.search_the_lab()
        code, _ = self.close(client)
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
        code, _ = self.close(client)
        self.assert_clean_exit(client, code)
        self.assertEqual(client.opened_servers(), [expected])


class Restart(LabCase):
    hosts = ("samba81", "web80", "web80-81", "garbage", "notfound")
    dead_host = "web80-81"

    def test_lists_the_remembered_servers_that_answer_before_any_search(self):
        first = self.client()
        first.start_search()
        remembered = labrun.conf_urls(first.wait_conf())
        code, _ = self.close(first)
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
        code, _ = self.close(second)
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
        code, _ = self.close(client)
        self.assert_clean_exit(client, code)
        for host in ("endless", "redirloop", "redirlocal", "redirname"):
            self.assertIn("/tarvolo/version.txt", self.lab.log(host, "web"),
                          f"the hostile host {host} must have been probed")
        self.assertNotIn("/tarvolo", self.lab.log("client", "bait"),
                         "a redirect must not reach the client's own loopback")


class QuietSweep(LabCase):
    def test_asks_each_address_once_in_order_with_the_same_request(self):
        with Capture(self.lab, self.work / "requests.txt", ["--every"]) as capture:
            client, _ = self.search_the_lab()
        labcase.assert_first_requests_as_before(self, capture, self.lab)
        code, _ = self.close(client)
        self.assert_clean_exit(client, code)


class SlowLink(LabCase):
    # An office behind a WAN link: the answers to the sweep's last requests come after them.
    hosts = ("wan",)
    links = (labrun.wan_link(),)

    def test_every_server_is_found_up_to_the_end_of_the_range(self):
        client, _ = self.search_the_lab()
        code, _ = self.close(client)
        self.assert_clean_exit(client, code)


class LossyLink(LabCase):
    # The same link losing frames each way: a lost request or answer is one host not heard.
    hosts = ("wan",)
    links = (labrun.wan_link(loss=labrun.WAN_LOSS_PERCENT),)

    def test_searches_miss_few_servers(self):
        searches = []
        for number in range(1, labcase.lossy_searches() + 1):
            self.lab.forget_neighbours()  # each search as the first of the day
            client = self.client(f"client-{number}")
            client.start_search()
            searches.append(labrun.conf_urls(client.wait_conf()))
            code, _ = self.close(client)
            self.assert_clean_exit(client, code)
        labcase.assert_few_missed(self, searches, self.lab.expected())


def running(pid):
    """True while the process runs; one that has ended but is not yet reaped does not."""
    try:
        return Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


class LabTool(unittest.TestCase):
    """lab/lab itself: down leaves no process and no namespace behind."""

    def test_down_ends_every_process_and_namespace_it_made(self):
        labcase.needs_root()
        labcase.needs_tools(("vde_switch", "wirefilter"))
        work = labrun.temp_dir("trevask-lab-test-")
        self.addCleanup(shutil.rmtree, work, ignore_errors=True)
        # A host on a further network of the client and the far network's router too; the
        # client's link and that host's behind filters.
        lab = labrun.Lab(work / "lab", ["single", "flood", "net2web81", "farweb81"],
                         links=[labrun.wan_link(loss=4), labrun.wan_link("net2web81")])
        lab.up()
        self.addCleanup(lab.down)
        records = [line.split() for line in (work / "lab" / "pids").read_text().splitlines()]
        pids = [int(pid) for pid, _, _ in records]
        namespaces = (work / "lab" / "namespaces").read_text().split()
        self.assertGreater(len(pids), 0)
        self.assertIn(lab.namespace("router"), namespaces)
        link_roles = [role for _, host, role in records if host == "bridge"]
        self.assertCountEqual(link_roles, ["hub-client", "filter-client", "hub-net2web81",
                                           "filter-net2web81"])
        self.assertTrue(all(running(pid) for pid in pids), "every process of the lab runs")
        client = subprocess.Popen(lab.exec_argv("client", ["sleep", "300"]))  # a caller's process
        self.addCleanup(client.wait)
        lab.down()
        self.assertEqual([pid for pid in pids if running(pid)], [])
        self.assertEqual(client.wait(timeout=30), -signal.SIGTERM)
        listed = subprocess.run(["ip", "netns", "list"], capture_output=True, text=True).stdout
        self.assertEqual([ns for ns in namespaces if ns in listed.split()], [])
        # The links' taps went with the bridge's namespace, not back to the one the lab ran in.
        devices = subprocess.run(["ip", "-o", "link", "show"], capture_output=True,
                                 text=True).stdout
        self.assertNotRegex(devices, r"\d+: t[nl]-v")
        self.assertFalse((work / "lab" / "vde").exists(), "the links' sockets are removed")

    def test_up_refuses_a_link_it_cannot_make_and_leaves_nothing(self):
        labcase.needs_root()
        work = labrun.temp_dir("trevask-lab-test-")
        self.addCleanup(shutil.rmtree, work, ignore_errors=True)
        bad = ["client", "client:delay", "client:delay=x", "client:delay=-5", "client:loss=101",
               "client:loss=4%", "client:delay=10,jitter=20", "client:delay=1,speed=3",
               "nohost:delay=1", "web80;x:delay=1"]
        for number, link in enumerate(bad):
            lab = labrun.Lab(work / f"lab-{number}", ["single"], links=[link])
            with self.assertRaisesRegex(labrun.LabError, "--link", msg=link):
                lab.up()
        twice = labrun.Lab(work / "twice", ["single"], links=["client:delay=1", "client:loss=1"])
        self.assertRaisesRegex(labrun.LabError, "twice", twice.up)
        listed = subprocess.run(["ip", "netns", "list"], capture_output=True, text=True).stdout
        self.assertEqual(listed, "", "no namespace made")


if __name__ == "__main__":
    sys.exit(labcase.main("--binary", "TREVASK_BINARY"))
