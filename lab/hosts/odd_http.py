#!/usr/bin/env python3
"""A web server of the lab that answers the version file (and the application's page) in one
odd way.

Modes:
  empty      200 with an empty body
  redirect   302 to another path of the same server, which answers 200 with a version text
  stall      200 status line, headers and the first bytes of the body, then silence
  stallhead  200 status line only, then silence
  endless    200 with a body that never ends (sent at a bounded rate)
  redirloop  302 to itself, for ever
  redirlocal 302 to the asking machine's own loopback (lab/lab runs a bait server there)
  redirname  302 to a host name, which a probe must never look up
  oddversion 200 with a version file whose first line holds control characters, a terminal
             escape, quotes, bytes that are not UTF-8 and more than 64 characters
Any other path answers 404 with a body.

Every loop is bounded: the server ends by itself after --lifetime seconds, a stall lasts at most
--stall-seconds, an endless body at most --endless-seconds at --endless-rate bytes a second.
"""

import argparse
import socket
import sys
import threading
import time

VERSION_PATH = "/tarvolo/version.txt"
MOVED_PATH = "/tarvolo/moved/version.txt"
LOOPBACK_URL = "http://127.0.0.1" + MOVED_PATH
NAMED_URL = "http://tarvolo-lab.test" + MOVED_PATH
APPLICATION_PATHS = ("/tarvolo", "/tarvolo/")  # the application itself answers the same way
ODD_VERSION = (b"\x1b[31m9.9\x07\t\"quoted\" \\ \xff\xc2\x85" + b"x" * 80 +
               b"\r\nsecond line\n")


def log(text):
    print(f"{time.time():.3f} {text}", flush=True)


def read_request_path(conn):
    conn.settimeout(5)
    data = b""
    while b"\r\n\r\n" not in data and len(data) < 8192:
        chunk = conn.recv(4096)
        if not chunk:
            break
        data += chunk
    parts = data.split(b"\r\n", 1)[0].split(b" ")
    return parts[1].decode("latin-1") if len(parts) >= 2 else ""


def response(status, body=b"", headers=()):
    head = [f"HTTP/1.1 {status}"] + list(headers) + ["Connection: close"]
    if body is not None:
        head.append(f"Content-Length: {len(body)}")
    return ("\r\n".join(head) + "\r\n\r\n").encode("ascii") + (body or b"")


NOT_FOUND = response("404 Not Found", b"<html><body>no such page here</body></html>\n")


def send_endless(conn, args):
    conn.sendall(response("200 OK", None, ["Content-Type: text/plain"]))
    chunk = b"endless version text " * 50
    started = time.monotonic()
    sent = 0
    while time.monotonic() - started < args.endless_seconds:
        conn.sendall(chunk)  # raises once the client has gone
        sent += len(chunk)
        delay = started + sent / args.endless_rate - time.monotonic()
        if delay > 0:
            time.sleep(delay)


def stall(conn, args):
    conn.settimeout(args.stall_seconds)
    try:
        conn.recv(1)  # returns when the client gives up, or times out
    except OSError:
        pass


def handle(conn, port, args):
    try:
        path = read_request_path(conn)
        log(f"port {port} {args.mode} {path}")
        mode = args.mode
        if mode == "redirect" and path == MOVED_PATH:
            conn.sendall(response("200 OK", b"7.3.1 (moved)\n"))
        elif path not in (VERSION_PATH, *APPLICATION_PATHS):
            conn.sendall(NOT_FOUND)
        elif mode == "empty":
            conn.sendall(response("200 OK", b""))
        elif mode == "oddversion":
            conn.sendall(response("200 OK", ODD_VERSION))
        elif mode == "redirect":
            conn.sendall(response("302 Found", b"", [f"Location: {MOVED_PATH}"]))
        elif mode == "redirlocal":
            conn.sendall(response("302 Found", b"", [f"Location: {LOOPBACK_URL}"]))
        elif mode == "redirname":
            conn.sendall(response("302 Found", b"", [f"Location: {NAMED_URL}"]))
        elif mode == "redirloop":
            conn.sendall(response("302 Found", b"", [f"Location: {path}"]))
        elif mode == "stall":
            head = response("200 OK", None, ["Content-Length: 1000"])
            conn.sendall(head + b"5.0.")
            stall(conn, args)
        elif mode == "stallhead":
            conn.sendall(b"HTTP/1.1 200 OK\r\n")
            stall(conn, args)
        elif mode == "endless":
            send_endless(conn, args)
    except OSError as error:
        log(f"port {port} connection ended: {error}")
    finally:
        conn.close()


def listen(address, port, args, deadline):
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind((address, port))
    server.listen(64)
    log(f"listening on {address}:{port} as {args.mode}")
    while time.monotonic() < deadline:
        server.settimeout(max(0.1, min(1.0, deadline - time.monotonic())))
        try:
            conn, _ = server.accept()
        except socket.timeout:
            continue
        threading.Thread(target=handle, args=(conn, port, args), daemon=True).start()


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--address", required=True)
    parser.add_argument("--ports", required=True, help="comma-separated")
    parser.add_argument(
        "--mode",
        required=True,
        choices=["empty", "redirect", "stall", "stallhead", "endless", "redirloop", "redirlocal",
                 "redirname", "oddversion"],
    )
    parser.add_argument("--lifetime", type=float, default=3600)
    parser.add_argument("--stall-seconds", type=float, default=30)
    parser.add_argument("--endless-seconds", type=float, default=60)
    parser.add_argument("--endless-rate", type=float, default=4 * 1024 * 1024)
    args = parser.parse_args()
    deadline = time.monotonic() + args.lifetime
    listeners = [
        threading.Thread(target=listen, args=(args.address, int(port), args, deadline))
        for port in args.ports.split(",")
    ]
    for listener in listeners:
        listener.start()
    for listener in listeners:
        listener.join()
    log("lifetime over")
    return 0


if __name__ == "__main__":
    sys.exit(main())
