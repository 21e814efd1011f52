#!/usr/bin/env python3
"""The MSI's upgrades, under Wine in a prefix of the test's own: a newer version's installer
replaces the older one (one entry in the installed programs, of the newer version), and an
older version's installer leaves a newer one alone. The administrator's servers given as SERVERS
are recorded for the programs, kept by an upgrade that names none, and removed with the program;
a SERVERS that is no list of http:// URLs stops the installation.

  msi_upgrade.py --make-msi PATH --source WXS --folder DIR --icon ICO --msi THIS.msi --version V

The other versions are made by the build's own command from the same files; only their version
differs. Needs root (the prefix's changes live on a tmpfs of its own); run it inside a private
mount namespace, as ctest does.
"""

import argparse
import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

sys.dont_write_bytecode = True  # keep the source tree free of caches
sys.path.insert(0, str(Path(__file__).resolve().parent))
sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "lab"))
import installed_prefix  # noqa: E402
from labcase import run_cases  # noqa: E402

ARGS = None
PRODUCT_NAME = "Tarvolo客户端"
SERVERS_KEY = r"Software\\trevask"
OFFICE_SERVERS = "http://10.1.2.3/tarvolo;http://10.1.9.4:81/tarvolo"


def newer_version(version):
    """The next version by the three fields that Windows Installer compares."""
    major, minor, patch, *_ = (int(part) for part in version.split("."))
    return f"{major}.{minor}.{patch + 1}.0"


def older_version(version):
    """A version before it by those three fields."""
    major, minor, patch, *_ = (int(part) for part in version.split("."))
    if patch > 0:
        return f"{major}.{minor}.{patch - 1}.0"
    return f"{major}.{minor - 1}.0.0" if minor > 0 else f"{major - 1}.0.0.0"


class Upgrade(unittest.TestCase):
    def setUp(self):
        if os.geteuid() != 0:
            self.skipTest("the prefix's tmpfs needs root")
        work = Path(tempfile.mkdtemp(prefix="trevask-msi-test-"))
        self.addCleanup(subprocess.run, ["rm", "-rf", str(work)], check=False)
        self.addCleanup(subprocess.run, installed_prefix.mount_tmpfs(work / "prefix"),
                        check=False)
        self.prefix = installed_prefix.InstalledPrefix(work / "prefix")
        self.work = work

    def make(self, version):
        output = self.work / f"trevask-{version}.msi"
        subprocess.run([ARGS.make_msi, ARGS.source, ARGS.folder, ARGS.icon, version, str(output)],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return output

    def install(self, msi, *properties):
        return self.prefix.msiexec("/i", installed_prefix.windows_path(msi), *properties)

    def recorded_servers(self):
        """The value the programs read, or None."""
        return self.prefix.registry(SERVERS_KEY).get(SERVERS_KEY, {}).get("Servers")

    def installed_versions(self):
        return [entry.get("DisplayVersion")
                for entry in self.prefix.uninstall_entries(PRODUCT_NAME)]

    def test_a_newer_version_replaces_the_older_and_an_older_one_stops(self):
        older = older_version(ARGS.version)
        newer = newer_version(ARGS.version)

        self.assertEqual(self.install(self.make(older)), 0)
        self.assertEqual(self.installed_versions(), [older])
        self.assertEqual(self.install(ARGS.msi), 0)
        self.assertEqual(self.installed_versions(), [ARGS.version])
        self.assertEqual(self.install(self.make(newer)), 0)
        self.assertEqual(self.installed_versions(), [newer])
        self.assertEqual(self.prefix.installed_files(),
                         ["LICENSES.txt", "README.txt", "trevask-find.exe", "trevask.exe"])

        self.assertNotEqual(self.install(ARGS.msi), 0, "an older version must not go over it")
        self.assertEqual(self.installed_versions(), [newer])

    def test_servers_given_at_install_are_recorded_until_the_program_goes(self):
        log = self.work / "refused.log"
        for bad in ("ftp://10.1.2.3/tarvolo", "http://10.1.2.3/tarvolo;10.1.2.4",
                    "http://10.1.2.3/tarvolo http://10.1.2.4/tarvolo"):
            with self.subTest(refused=bad):
                self.assertNotEqual(self.install(ARGS.msi, f"SERVERS={bad}", "/l*v",
                                                 installed_prefix.windows_path(log)), 0)
                text = log.read_bytes().decode("utf-16", errors="replace") \
                    if log.read_bytes()[:2] == b"\xff\xfe" else log.read_text(errors="replace")
                # Windows logs the refusal's text; Wine only the action that refused, by its
                # name, and the value.
                self.assertIn("ServersMustBeHttpUrls. Return value 0", text)
                self.assertIn(f"SERVERS = {bad}", text)
                self.assertEqual(self.installed_versions(), [])
                self.assertIsNone(self.recorded_servers())

        self.assertEqual(self.install(ARGS.msi, f"SERVERS={OFFICE_SERVERS}"), 0)
        self.assertEqual(self.recorded_servers(), OFFICE_SERVERS)
        # The machine-wide file is the administrator's own: the installer never touches it.
        machine_file = self.prefix.drive_c / "ProgramData" / "trevask" / "conf.dat"
        machine_file.parent.mkdir(parents=True)
        hand_edited = b"[USER]\r\nip=http://10.1.7.7/tarvolo\r\n[SYSTEM]\r\n"
        machine_file.write_bytes(hand_edited)

        newer = newer_version(ARGS.version)
        self.assertEqual(self.install(self.make(newer)), 0)
        self.assertEqual(self.installed_versions(), [newer])
        self.assertEqual(self.recorded_servers(), OFFICE_SERVERS, "an upgrade naming none keeps them")
        newest = newer_version(newer)
        self.assertEqual(self.install(self.make(newest), "SERVERS=http://10.1.2.5/tarvolo"), 0)
        self.assertEqual(self.recorded_servers(), "http://10.1.2.5/tarvolo", "a value given wins")

        self.assertEqual(self.prefix.msiexec("/x", installed_prefix.windows_path(
            self.work / f"trevask-{newest}.msi")), 0)
        self.assertEqual(self.installed_versions(), [])
        self.assertIsNone(self.recorded_servers())
        self.assertEqual(machine_file.read_bytes(), hand_edited)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    for name in ("--make-msi", "--source", "--folder", "--icon", "--msi", "--version"):
        parser.add_argument(name, required=True)
    ARGS, rest = parser.parse_known_args()
    return run_cases(rest)


if __name__ == "__main__":
    sys.exit(main())
