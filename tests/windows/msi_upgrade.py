#!/usr/bin/env python3
"""The MSI's upgrades, under Wine in a prefix of the test's own: a newer version's installer
replaces the older one (one entry in the installed programs, of the newer version), and an
older version's installer leaves a newer one alone.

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

    def install(self, msi):
        return self.prefix.msiexec("/i", installed_prefix.windows_path(msi))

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


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    for name in ("--make-msi", "--source", "--folder", "--icon", "--msi", "--version"):
        parser.add_argument(name, required=True)
    ARGS, rest = parser.parse_known_args()
    return run_cases(rest)


if __name__ == "__main__":
    sys.exit(main())
