"""A Wine prefix of a test's own for the MSI: made from the build's prefix, it keeps its changes
from one run to the next (tests/windows/wine-run with TREVASK_WINE_CHANGES), so that an install,
the runs of the installed program and the uninstall see one machine. What the MSI put where is
read from the prefix's files: the installed folder, the Start-menu shortcuts, and the registry
as Wine writes it (system.reg).

Used by the MSI tests (msi_upgrade.py) and the installed program's lab test
(tests/lab/test_lab_windows.py).
"""

import os
import re
import subprocess
from pathlib import Path

WINE_RUN = Path(__file__).resolve().parent / "wine-run"
# Registry keys as Wine's registry files write them, with doubled backslashes.
UNINSTALL_KEY = r"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
PRODUCTS_KEY = r"Software\\Classes\\Installer\\Products\\"
PROGRAM_FILES_FOLDER = "trevask"


def windows_path(path):
    """The path of a file of this machine as a Windows program under Wine names it."""
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


def decode_wine_string(text):
    """A string value as Wine's registry files write it: \\xNNNN for a character beyond ASCII,
    a backslash before a backslash or a quote, \\n and \\0."""
    specials = {"n": "\n", "0": "\0"}

    def character(match):
        escape = match.group(1)
        if escape.startswith("x"):
            return chr(int(escape[1:], 16))
        return specials.get(escape, escape)

    return re.sub(r"\\(x[0-9a-fA-F]{4}|.)", character, text)


def registry_keys(path, prefix):
    """{key: {name: text}} of the keys of a Wine registry file whose names begin with prefix
    (written as the file writes them, with doubled backslashes); string values only."""
    keys = {}
    values = None
    path = Path(path)
    text = path.read_text(encoding="utf-8", errors="replace") if path.exists() else ""
    for line in text.splitlines():
        if line.startswith("["):
            name = line[1:line.index("]")]
            values = keys.setdefault(name, {}) if name.startswith(prefix) else None
        elif values is not None and line.startswith('"') and '"="' in line:
            name, value = line[1:-1].split('"="', 1)
            values[name] = decode_wine_string(value)
    return keys


class InstalledPrefix:
    """The prefix whose changes live in `changes` (a folder of a file system that can hold an
    overlay's upper layer: the test mounts a tmpfs there)."""

    def __init__(self, changes):
        self.changes = Path(changes)
        self.drive_c = self.changes / "changes" / "drive_c"
        self.installed = self.drive_c / "Program Files" / PROGRAM_FILES_FOLDER
        self.program = rf"C:\Program Files\{PROGRAM_FILES_FOLDER}\trevask.exe"
        self.finder = rf"C:\Program Files\{PROGRAM_FILES_FOLDER}\trevask-find.exe"
        # Wine names the user after the account that runs it.
        user = os.environ.get("USER") or "root"
        self.conf = self.drive_c / "users" / user / "AppData" / "Roaming" / "trevask" / "conf.dat"

    def environment(self, base=None):
        env = dict(base if base is not None else os.environ)
        env["TREVASK_WINE_CHANGES"] = str(self.changes)
        return env

    def wine_argv(self, *args):
        return [str(WINE_RUN), *args]

    def msiexec(self, *args, wrap=lambda argv: argv, env=None):
        """Runs msiexec quietly in the prefix (wrap may put the command into a namespace);
        answers its exit status."""
        argv = wrap(self.wine_argv("msiexec", *args, "/qn"))
        return subprocess.run(argv, env=self.environment(env), stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, timeout=240).returncode

    def installed_files(self):
        return sorted(path.name for path in self.installed.iterdir()) \
            if self.installed.exists() else []

    def shortcuts(self):
        """The Start-menu shortcuts, by name. Wine puts a per-machine shortcut in the installing
        user's menu, not the all-users one, so both are looked at."""
        return sorted(path.name for path in self.drive_c.glob("**/Start Menu/Programs/*.lnk"))

    def registry(self, prefix):
        return registry_keys(self.changes / "changes" / "system.reg", prefix)

    def uninstall_entries(self, display_name):
        return [values for values in self.registry(UNINSTALL_KEY).values()
                if values.get("DisplayName") == display_name]

    def product_icons(self, display_name):
        """The icons Windows Installer keeps for the installed programs list, as files of the
        prefix (C:\\... read from drive_c)."""
        icons = []
        for values in self.registry(PRODUCTS_KEY).values():
            if values.get("ProductName") == display_name and "ProductIcon" in values:
                path = values["ProductIcon"].replace("\\", "/").split(":/", 1)[-1]
                icons.append(self.drive_c / path)
        return icons

    def conf_text(self):
        return self.conf.read_bytes().decode("utf-8") if self.conf.exists() else None


def mount_tmpfs(path):
    """A tmpfs at path, for a prefix's changes; answers the command that takes it away."""
    Path(path).mkdir(parents=True, exist_ok=True)
    subprocess.run(["mount", "-t", "tmpfs", "trevask-prefix", str(path)], check=True)
    return ["umount", "-l", str(path)]
