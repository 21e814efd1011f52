#!/usr/bin/env python3
"""End-to-end tests of trevask-find in a lab LAN (lab/lab): the Linux program, or
trevask-find.exe under Wine, run as a script runs it in the lab's client namespace; the window
(trevask or trevask.exe) where a case needs it, in a private Xvfb.

Run one case:  lab/isolated python3 tests/lab/test_lab_finder.py --finder PATH --window PATH \
                   Search.test_...
ctest runs each case as its own test, lab.test_lab_finder.CLASS.test_... for the Linux programs
and lab.test_lab_finder_windows.CLASS.test_... for the .exe (label lab).
"""

import argparse
import json
import os
import shutil
import signal
import sys
import time
import unittest
from pathlib import Path

sys.dont_write_bytecode = True  # keep the source tree free of caches
sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "lab"))
import finderrun  # noqa: E402
import labrun  # noqa: E402
from capture import Capture  # noqa: E402
from labcase import (LINK_TOOLS, SANITIZER_REPORTS, TOOLS, WINE_TOOLS,  # noqa: E402
                     assert_few_missed, assert_first_requests_as_before, lossy_searches,
                     needs_root, needs_tools, run_cases, skip_unless)
from labrun import is_windows_program  # noqa: E402

FINDER = None
WINDOW = None
# Where the package installs the programs (the build's configured bin directory).
INSTALLED_BINDIR = None
VERSION = "3.1.4 lab build"  # the first line of the lab's nginx version file


class FinderCase(unittest.TestCase):
    """A lab of the given hosts, with its links (lab/lab's --link values), and a work directory
    for the finder (and a window beside it)."""

    hosts = ("base",)
    links = ()
    display = False  # whether a case runs the window too

    def setUp(self):
        needs_root()
        tools = [tool for tool in TOOLS if tool not in ("Xvfb", "xdotool") or self.display]
        if is_windows_program(FINDER or ""):
            tools += WINE_TOOLS
        if self.links:
            tools += LINK_TOOLS
        needs_tools(tools)
        skip_unless(FINDER and Path(FINDER).is_file(), f"no trevask-find at {FINDER}")
        if self.display:
            skip_unless(WINDOW and Path(WINDOW).is_file(), f"no trevask window at {WINDOW}")
        self.work = labrun.temp_dir("trevask-lab-finder-")
        self.lab = labrun.Lab(self.work / "lab", self.hosts, links=self.links)
        self.screen = labrun.Display(self.lab, log_path=self.work / "xvfb.log")
        self.running = []
        self.addCleanup(self.tear_down_lab)
        self.lab.up()
        if self.display:
            self.screen.start()

    def tear_down_lab(self):
        for program in self.running:
            program.kill()
        self.screen.stop()
        self.lab.down()
        if not any(test is self for test, _ in
                   self._outcome.result.failures + self._outcome.result.errors):
            shutil.rmtree(self.work, ignore_errors=True)
        else:
            print(f"kept for inspection: {self.work}", file=sys.stderr)

    def finder(self):
        finder = finderrun.Finder(self.lab, FINDER, self.work / "client")
        self.running.append(finder)
        return finder

    def window(self):
        window = labrun.make_client(self.lab, self.screen, WINDOW, self.work / "client")
        self.running.append(window)
        window.start()
        window.wait_window()
        return window

    def program_path(self, path):
        """A file's name as the program names it: under Wine, on the drive that maps the root."""
        if is_windows_program(FINDER):
            return "Z:" + str(path).replace("/", "\\")
        return str(path)

    def assert_clean(self, stderr):
        for report in SANITIZER_REPORTS:
            self.assertNotIn(report, stderr)

    def assert_found_exactly(self, urls, expected):
        self.assertEqual(len(urls), len(set(urls)), f"printed twice: {urls}")
        self.assertCountEqual(urls, expected)

    def json_servers(self, *args, expected=None):
        """Runs the finder with --json and args; its lines must be exactly the expected servers
        (the lab's, unless given), each with every key. Answers them parsed, by address."""
        status, printed, stderr = self.finder().run("--json", *args)
        self.assertEqual(status, 0, stderr)
        servers = [json.loads(line) for line in printed]
        for server in servers:
            self.assertEqual(set(server), {"url", "address", "port", "version", "name", "mac"})
        self.assert_found_exactly([server["url"] for server in servers],
                                  self.lab.expected() if expected is None else expected)
        return {server["address"]: server for server in servers}

    def card_mac(self, host):
        """The MAC of the host's network card, as its namespace shows it."""
        argv = self.lab.exec_argv(host, ["cat", "/sys/class/net/eth0/address"])
        return labrun.run(argv).stdout.strip()

    def assert_identity(self, servers, host, name, mac):
        server = servers[self.lab.address(host)]
        self.assertEqual((server["name"], server["mac"]), (name, mac), host)

    def assert_identities(self, servers, nmbd_hosts, answering_hosts):
        """nmbd names the host and sends no MAC (all zeros); the lab's own responder names the
        host and its card's MAC."""
        for host in nmbd_hosts:
            self.assert_identity(servers, host, host.upper(), None)
        for host in answering_hosts:
            self.assert_identity(servers, host, host.upper(), self.card_mac(host))


class Search(FinderCase):
    def test_prints_exactly_the_servers_the_window_finds_and_writes_nothing(self):
        status, printed, stderr = self.finder().run()
        self.assertEqual(status, 0, stderr)
        self.assert_found_exactly(printed, self.lab.expected())
        self.assertEqual(stderr, "", "nothing on standard error when it is no terminal")
        self.assertFalse((self.work / "client" / "conf.dat").exists(), "written without --save")


class Json(FinderCase):
    hosts = ("base", "endless", "oddversion")

    def test_lines_parse_and_the_odd_hosts_versions_are_escaped(self):
        status, printed, stderr = self.finder().run("--json")
        self.assertEqual(status, 0, stderr)
        for line in printed:
            self.assertTrue(all(" " <= c <= "~" for c in line), f"not printable ASCII: {line!r}")
        servers = [json.loads(line) for line in printed]
        self.assert_found_exactly([server["url"] for server in servers], self.lab.expected())
        versions = {}
        for server in servers:
            self.assertEqual(set(server), {"url", "address", "port", "version", "name", "mac"})
            port = f":{server['port']}" if server["port"] != 80 else ""
            self.assertEqual(server["url"], f"http://{server['address']}{port}/tarvolo")
            versions[server["address"]] = server["version"]
        address = self.lab.address
        self.assertEqual(versions[address("web80")], VERSION)
        self.assertEqual(versions[address("samba81")], VERSION)
        self.assertEqual(versions[address("redirect")], "7.3.1 (moved)")
        self.assertEqual(versions[address("stall")], "5.0.")
        self.assertEqual(versions[address("endless")], ("endless version text " * 4)[:64])
        odd = "\x1b[31m9.9\x07\t\"quoted\" \\ \ufffd\x85"
        self.assertEqual(versions[address("oddversion")], odd + "x" * (64 - len(odd)))
        by_address = {server["address"]: server for server in servers}
        self.assert_identities(by_address, ["samba81"], ["web80", "twice", "endless"])
        # Random bytes for an answer still make a server, of no known name.
        self.assert_identity(by_address, "garbage", None, None)


class Networks(FinderCase):
    # A client on three networks: the lab's lan with its single set, lan2 (nmbd and the lab's
    # responder) and lan3.
    hosts = ("single", "multi")
    display = True

    def test_the_finder_and_the_window_find_the_servers_of_every_network(self):
        servers = self.json_servers()
        self.assertEqual(len({address.rsplit(".", 1)[0] for address in servers}), 3, servers)
        self.assert_identities(servers, ["net2samba"], ["web80", "net2web81", "net3web"])
        window = self.window()
        window.start_search()
        found = labrun.conf_urls(window.wait_conf())
        self.assert_found_exactly(found, self.lab.expected())
        code, _ = window.close()
        self.assertEqual(code, 0, window.stderr())


class Routed(FinderCase):
    # The far network lies behind the lab's router: the client has a route to it, no address.
    hosts = ("single", "far")

    def test_a_named_network_the_client_is_not_on_is_searched_alone(self):
        far = self.lab.address("farsamba").rsplit(".", 1)[0]
        expected = [url for url in self.lab.expected() if f"//{far}." in url]
        self.assertEqual(len(expected), 2)
        servers = self.json_servers(f"{far}.0/24", expected=expected)
        self.assert_identities(servers, ["farsamba"], ["farweb81"])
        for host in ("web80", "notfound", "noweb"):
            self.assertNotIn("request from", self.lab.log(host, "netbios"),
                             "only the named network is swept")


class Hostile(FinderCase):
    # The window's hostile lab (test_lab.HostileHosts): a flood of datagrams at the search's port
    # from .30 while the hosts after it answer, and web servers that misbehave.
    hosts = ("hostile", "samba81", "web80", "web80-81", "notfound", "redirect", "silent")

    def test_the_servers_are_found_through_the_flood_and_the_odd_web_servers(self):
        status, printed, stderr = self.finder().run()
        self.assertIn("flood started", self.lab.log("flood", "netbios"))
        self.assertEqual(status, 0, stderr)
        self.assert_found_exactly(printed, self.lab.expected())
        for host in ("endless", "redirloop", "redirlocal", "redirname"):
            self.assertIn("/tarvolo/version.txt", self.lab.log(host, "web"),
                          f"the hostile host {host} must have been probed")
        self.assertNotIn("/tarvolo", self.lab.log("client", "bait"),
                         "a redirect must not reach the client's own loopback")


class QuietSweep(FinderCase):
    def test_asks_each_address_once_in_order_with_the_same_request(self):
        with Capture(self.lab, self.work / "requests.txt", ["--every"]) as capture:
            status, printed, stderr = self.finder().run()
        self.assertEqual(status, 0, stderr)
        self.assert_found_exactly(printed, self.lab.expected())
        assert_first_requests_as_before(self, capture, self.lab)


class SlowLink(FinderCase):
    # An office behind a WAN link (test_lab.SlowLink).
    hosts = ("wan",)
    links = (labrun.wan_link(),)

    def test_every_server_is_found_up_to_the_end_of_the_range(self):
        status, printed, stderr = self.finder().run()
        self.assertEqual(status, 0, stderr)
        self.assert_found_exactly(printed, self.lab.expected())


class LossyLink(FinderCase):
    # The same link losing frames each way (test_lab.LossyLink).
    hosts = ("wan",)
    links = (labrun.wan_link(loss=labrun.WAN_LOSS_PERCENT),)

    def test_searches_miss_few_servers(self):
        searches = []
        for _ in range(lossy_searches()):
            self.lab.forget_neighbours()  # each search as the first of the day
            status, printed, stderr = self.finder().run()
            self.assertIn(status, (0, 1), stderr)  # 1: this search found none
            self.assert_clean(stderr)
            searches.append(printed)
        assert_few_missed(self, searches, self.lab.expected())


class NoSweep(FinderCase):
    # A web server that answers no node-status request, as many Windows servers answer none.
    hosts = ("silent", "web80")

    def test_a_server_that_answers_no_node_status_request_is_probed_by_its_address(self):
        finder = self.finder()
        silent = self.lab.address("silent")
        status, printed, stderr = finder.run(silent)
        self.assertEqual((status, printed), (1, []), stderr)
        # The addresses named are probed over HTTP at once; nothing is asked over NetBIOS.
        web80 = self.lab.address("web80")
        status, printed, stderr = finder.run("--no-sweep", silent, web80)
        self.assertEqual(status, 0, stderr)
        self.assertEqual(sorted(printed), sorted([f"http://{silent}/tarvolo",
                                                  f"http://{web80}/tarvolo"]))
        self.assertNotIn("request from", self.lab.log("web80", "netbios"),
                         "web80 is asked nothing over NetBIOS")


class Statuses(FinderCase):
    hosts = ("notfound", "noweb", "empty200", "silent")

    def test_nothing_found_exits_with_1(self):
        status, printed, stderr = self.finder().run()
        self.assertEqual((status, printed), (1, []), stderr)
        self.assertEqual(stderr, "")

    def test_a_bad_argument_is_one_line_and_a_pointer_to_help(self):
        finder = self.finder()
        # A network operand is an argument as well, though it is read after the options.
        for arguments, named in ((["--bogus"], "'--bogus'"), (["--wait", "5"], "'5'"),
                                 (["--all"], "--all"), (["10.0.0.300"], "'10.0.0.300'")):
            status, printed, stderr = finder.run(*arguments)
            self.assertEqual((status, printed), (2, []), stderr)
            lines = stderr.splitlines()
            self.assertEqual(len(lines), 2, stderr)
            self.assertTrue(lines[0].startswith("trevask-find: "), stderr)
            self.assertIn(named, lines[0])
            self.assertEqual(lines[1], "Try 'trevask-find --help' for more information.")


class Output(FinderCase):
    def test_a_full_disk_ends_the_run_with_2_and_one_line(self):
        finder = self.finder()
        status, _, stderr = finder.run("--save", stdout="/dev/full")
        self.assertEqual(status, 2, stderr)
        self.assertEqual(stderr.splitlines(),
                         ["trevask-find: standard output: No space left on device"])
        self.assertIsNone(finder.conf_bytes(), "a list the reader did not get is not saved")


class PortTaken(FinderCase):
    hosts = ("single",)
    display = True

    def test_the_window_holds_the_search_port_so_it_exits_with_2(self):
        window = self.window()
        status, printed, stderr = self.finder().run()
        self.assertEqual((status, printed), (2, []), stderr)
        lines = stderr.splitlines()
        self.assertEqual(len(lines), 1, stderr)
        self.assertIn("4321", lines[0])
        self.assertIn("window", lines[0])
        self.assertTrue(window.program_running(), "the window runs on")
        code, _ = window.close()
        self.assertEqual(code, 0, window.stderr())


class Interrupt(FinderCase):
    def interrupt_when(self, moment, what, signum=signal.SIGINT):
        # The bound for closing the window during a search: test_lab.CloseDuringSearch, and
        # test_lab_windows.CloseDuringSearch for the .exe under Wine.
        close_bound = 20 if is_windows_program(FINDER) else 30
        finder = self.finder().start("--save")
        labrun.wait_until(moment, 60, what)
        sent = finder.interrupt(signum)
        status = finder.wait(close_bound)
        print(f"{signal.Signals(signum).name} during {what}: ended after "
              f"{time.monotonic() - sent:.3f} s", file=sys.stderr)
        # 128 + the signal, as a shell reports it: 130 for Ctrl-C, 143 for SIGTERM.
        self.assertEqual(status, 128 + signum, finder.stderr())
        self.assert_clean(finder.stderr())
        self.assertIsNone(finder.conf_bytes(), "an interrupted search saves nothing")

    def test_ctrl_c_during_the_sweep(self):
        self.interrupt_when(lambda: "request from" in self.lab.log("twice", "netbios"),
                            "the sweep (host twice asked)")

    def test_ctrl_c_during_the_probes(self):
        self.interrupt_when(lambda: "/tarvolo/version.txt" in self.lab.log("stall", "web"),
                            "the probes (stalled web server asked)")

    def test_sigterm_during_the_probes(self):
        if is_windows_program(FINDER):
            self.skipTest("Windows programs get no SIGTERM: Ctrl-C is the console's stop")
        self.interrupt_when(lambda: "/tarvolo/version.txt" in self.lab.log("stall", "web"),
                            "the probes (stalled web server asked)", signal.SIGTERM)


class Save(FinderCase):
    display = True

    def test_writes_what_the_window_writes_and_the_window_lists_them_at_its_start(self):
        finder = self.finder()
        status, printed, stderr = finder.run("--save")
        self.assertEqual(status, 0, stderr)
        self.assert_found_exactly(printed, self.lab.expected())
        # Newest first, as the window lists and saves them.
        saved = list(reversed(printed))
        self.assertEqual(finder.conf_bytes(), labrun.expected_conf(saved).encode())
        window = self.window()
        # The window lists each remembered server that answers; the last stored one leads.
        labrun.wait_until(lambda: window.read_rows() == printed, 60,
                          f"the window to list {printed}")
        code, _ = window.close()
        self.assertEqual(code, 0, window.stderr())
        self.assertEqual(finder.conf_bytes(), labrun.expected_conf(saved).encode())


class Remembered(FinderCase):
    hosts = ("samba81", "web80", "web80-81", "garbage")

    def test_prints_the_live_remembered_servers_in_their_order(self):
        address = self.lab.address
        dead = f"http://{address('web80-81')}/tarvolo"
        remembered = [f"http://{address('web80')}/tarvolo", dead, "ftp://10.0.0.1/tarvolo",
                      f"http://{address('samba81')}:81/tarvolo",
                      f"http://{address('client').rsplit('.', 1)[0]}.250/tarvolo",
                      f"http://{address('garbage')}:81/tarvolo"]
        live = [url for url in remembered if url.startswith("http://") and url != dead and
                ".250/" not in url]
        self.lab.stop("web80-81")
        finder = self.finder()
        conf = labrun.expected_conf(remembered).encode()
        finder.conf.write_bytes(conf)
        # The entry that is no server address is named as the file is read; each server that does
        # not answer is named on standard error, in its order, so that a check sees which server
        # is down; with --all the status says that some did not answer.
        skipped = (f"trevask-find: {self.program_path(finder.conf)}: "
                   '"ftp://10.0.0.1/tarvolo" is not an http:// server address; skipped')
        silent = [skipped] + [f"trevask-find: {url} did not answer" for url in remembered
                              if url.startswith("http://") and url not in live]
        for arguments, expected_status in ((["--remembered"], 0), (["--remembered", "--all"], 3)):
            status, printed, stderr = finder.run(*arguments)
            self.assertEqual(status, expected_status, stderr)
            self.assertEqual(printed, live)
            self.assertEqual(stderr.splitlines(), silent, arguments)
        # In JSON each server has its record, which says whether it answered.
        status, printed, stderr = finder.run("--remembered", "--all", "--json")
        self.assertEqual(status, 3, stderr)
        records = [json.loads(line) for line in printed]
        self.assertEqual([(record["url"], record["answered"]) for record in records],
                         [(url, url in live) for url in remembered if url.startswith("http://")])
        self.assertEqual(stderr.splitlines(), silent)
        self.assertEqual(finder.conf_bytes(), conf)
        for host in ("samba81", "web80", "garbage"):
            self.assertNotIn("request from", self.lab.log(host, "netbios"), "it sweeps nothing")


class Settings(FinderCase):
    # A copy of its own keeps conf.dat beside it; --config names another file. A conf.dat that is
    # not there is nothing remembered yet; one that is there but cannot be used is an error, which
    # a check must not take for servers that are down, and a --save that writes nothing too.
    hosts = ("single",)

    def test_remembered_and_save_with_missing_broken_and_named_settings(self):
        finder = self.finder()
        conf, other = finder.conf, finder.dir / "other.dat"
        found = self.lab.expected()
        live = [f"http://{self.lab.address('web80')}/tarvolo"]
        saved = labrun.expected_conf(found).encode()

        def write(path, text):
            return lambda: path.write_bytes(text.encode())

        def cause(path, text):
            return [f"trevask-find: {self.program_path(path)}: {text}"]

        unwritable = "cannot be written; the servers found are not remembered"
        # name, arrange, arguments, status, standard output, standard error, file: what it holds
        # afterwards (None: not there; unchanged: as arranged)
        unchanged = object()
        cases = [
            ("missing", None, ["--remembered"], 1, [], [], (conf, None)),
            ("damaged", write(conf, "[USER]\r\nip=x\r\n[USER]\r\n"), ["--remembered"], 2, [],
             cause(conf, "not a settings file this program can read (line 3)"),
             (conf, unchanged)),
            ("a directory", conf.mkdir, ["--remembered"], 2, [], cause(conf, "Is a directory"),
             None),
            ("one live entry", write(conf, labrun.expected_conf(live)), ["--remembered"], 0, live,
             [], (conf, unchanged)),
            ("--config names another file", write(other, labrun.expected_conf(live)),
             ["--remembered", "--config", self.program_path(other)], 0, live, [],
             (conf, None)),
            ("--config names a missing file", None,
             ["--remembered", "--config", self.program_path(other)], 2, [],
             cause(other, "No such file or directory"), (other, None)),
            ("--save, missing", None, ["--save"], 0, found, [], (conf, saved)),
            ("--save, damaged", write(conf, "[USER]\n[USER]\n"), ["--save"], 0, found, [],
             (conf, saved)),
            ("--save, a directory", conf.mkdir, ["--save"], 2, found, cause(conf, unwritable),
             None),
            ("--save --config", None, ["--save", "--config", self.program_path(other)], 0, found,
             [], (other, saved)),
        ]
        for name, arrange, arguments, status, out, err, file in cases:
            for path in (conf, other):
                if path.is_dir():
                    shutil.rmtree(path)
                path.unlink(missing_ok=True)
            if arrange:
                arrange()
            before = conf.read_bytes() if conf.is_file() else None
            got_status, printed, stderr = finder.run(*arguments)
            self.assertEqual(got_status, status, f"{name}: {stderr}")
            self.assertEqual(printed, out, name)
            self.assertEqual(stderr.splitlines(), err, name)
            if file is not None:
                path, expected = file
                expected = before if expected is unchanged else expected
                self.assertEqual(path.read_bytes() if path.exists() else None, expected, name)
        self.assertFalse(conf.exists(), "--config wrote only the file it named")


class ConfiguredFinder(finderrun.Finder):
    """trevask-find with the user's settings directory (XDG_CONFIG_HOME) and the administrator's
    (XDG_CONFIG_DIRS) given. Installed, it runs as the package installs it: its work directory is
    bound over the install directory in a mount namespace of the run's own, so that the copy
    there is the installed one, which adds the administrator's list to the user's. The machine's
    own install directory is never touched."""

    def __init__(self, lab, binary, work_dir, config_home, config_dirs, installed):
        super().__init__(lab, binary, work_dir)
        self.config = {"XDG_CONFIG_HOME": str(config_home), "XDG_CONFIG_DIRS": str(config_dirs)}
        self.installed = installed

    def command(self, args):
        if not self.installed:
            return super().command(args)
        program = f"{INSTALLED_BINDIR}/{self.binary.name}"
        return ["unshare", "--mount", "--propagation", "private", "--", "/bin/sh", "-c",
                f'mount --bind "$0" "{INSTALLED_BINDIR}" && exec "{program}" "$@"',
                str(self.dir), *args]

    def environment(self):
        return {**super().environment(), **self.config}


class AdministratorsList(FinderCase):
    # Servers on a network the client is not on, reached only through the lab's router.
    hosts = ("single", "far")

    def test_an_installed_copy_prints_the_administrators_far_servers(self):
        skip_unless(not is_windows_program(FINDER), "the installed .exe is test_lab_windows's")
        skip_unless(INSTALLED_BINDIR, "no install directory given (--installed-bindir)")
        address = self.lab.address
        servers = [f"http://{address('farsamba')}/tarvolo",
                   f"http://{address('farweb81')}:81/tarvolo"]
        home, machine = self.work / "home", self.work / "etc" / "trevask" / "conf.dat"
        home.mkdir()
        machine.parent.mkdir(parents=True)
        machine.write_bytes(labrun.expected_conf(servers).encode())

        def finder(name, installed):
            finder = ConfiguredFinder(self.lab, FINDER, self.work / name, home,
                                      machine.parents[1], installed)
            self.running.append(finder)
            return finder

        status, printed, stderr = finder("installed", True).run("--remembered")
        self.assertEqual(status, 0, stderr)
        self.assertEqual(printed, servers)
        self.assertEqual(stderr, "")
        self.assertEqual(machine.read_bytes(), labrun.expected_conf(servers).encode(),
                         "the administrator's list is never written")
        self.assertEqual(list(home.iterdir()), [], "nor is a list of the user's made")
        for host in ("farsamba", "farweb81", "web80"):
            self.assertNotIn("request from", self.lab.log(host, "netbios"), "it sweeps nothing")
        # A copy of its own keeps its settings beside it: the administrator's list is not its.
        self.assertEqual(finder("portable", False).run("--remembered"), (1, [], ""))


def main():
    global FINDER, WINDOW, INSTALLED_BINDIR
    parser = argparse.ArgumentParser()
    parser.add_argument("--finder", default=os.environ.get("TREVASK_FIND"))
    parser.add_argument("--window", default=os.environ.get("TREVASK_BINARY"))
    parser.add_argument("--installed-bindir")
    args, rest = parser.parse_known_args()
    FINDER, WINDOW, INSTALLED_BINDIR = args.finder, args.window, args.installed_bindir
    return run_cases(rest)


if __name__ == "__main__":
    sys.exit(main())
