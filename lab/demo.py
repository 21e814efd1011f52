#!/usr/bin/env python3
"""The demo's steps (scripts/demo runs them inside private mount and pid namespaces): a lab LAN,
the real trevask in it on the user's display or a private Xvfb, one search pressed as a user
would, what it found, saved and would have opened, then a second start with the remembered
servers listed at once. The lab is taken down on every way out."""

import argparse
import signal
import sys
import time
from pathlib import Path

sys.dont_write_bytecode = True  # keep the source tree free of caches
sys.path.insert(0, str(Path(__file__).resolve().parent))
import labrun  # noqa: E402


def end_on_signal(number, _frame):
    raise SystemExit(128 + number)


def show(title, text):
    print(f"\n== {title}")
    print(text.rstrip("\n") if text else "(nothing)")


def screenshot(display, client, path):
    return display.screenshot(path, client.window)


def demo(binary, out_dir, on_user_display):
    lab = labrun.Lab(out_dir / "lab", ["base"])
    display = labrun.Display(lab, use_existing=on_user_display)
    try:
        lab.up()
        show(f"lab up: client {lab.address('client')}/24 and these hosts "
             "(name octet netbios web sets expected-port)", (out_dir / "lab" / "hosts").read_text())
        show("servers the lab holds", "\n".join(lab.expected()))
        display.start()
        where = f"display {display.name}" + ("" if on_user_display else " (private Xvfb)")

        client = labrun.make_client(lab, display, binary, out_dir / "client")
        client.start()
        shown = client.wait_window()
        show("first start", f"window shown on {where} after {shown:.3f} s; "
             "pressing 开始查找 (space)")
        pressed = client.start_search()
        conf = client.wait_conf()
        show("search complete", f"after {time.monotonic() - pressed:.2f} s")
        urls = labrun.conf_urls(conf)
        show(f"servers found ({len(urls)})", "\n".join(urls))
        show(f"conf.dat ({client.conf})", conf.replace("\r\n", "\n"))
        if len(urls) == 1:
            labrun.wait_until(client.opened_servers, 20, "the only server to be opened")
        client.round_trip()  # every step of the search has been handled by the window
        opened = client.opened_servers()
        show("would have been opened (stand-in xdg-open)",
             "\n".join(opened) if opened else "nothing: several servers were found")
        shot = screenshot(display, client, out_dir / "first-start.png")
        show("screenshot", str(shot))
        code, _ = client.close()
        show("first start closed", f"exit code {code}")

        second = labrun.make_client(lab, display, binary, out_dir / "client")
        second.start()
        shown = second.wait_window()
        show("second start", f"window shown after {shown:.3f} s; the remembered servers are "
             "asked in the background and listed as they answer, before any search")
        rows = list(reversed(urls))  # the last stored on top
        labrun.wait_until(lambda: second.read_rows() == rows, 60,
                          "the remembered servers to be listed")
        show(f"remembered servers listed ({len(rows)}), top first", "\n".join(rows))
        shot = screenshot(display, second, out_dir / "second-start.png")
        show("screenshot", str(shot))
        code, _ = second.close()
        show("second start closed", f"exit code {code}")
        return 0
    finally:
        display.stop()
        lab.down()
        print(f"\nlab down; files of this run in {out_dir}")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--binary", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--user-display", action="store_true")
    args = parser.parse_args()
    for number in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
        signal.signal(number, end_on_signal)
    out_dir = Path(args.out)
    out_dir.mkdir(parents=True, exist_ok=True)
    try:
        return demo(args.binary, out_dir, args.user_display)
    except labrun.LabError as error:
        print(f"demo: {error}", file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main())
