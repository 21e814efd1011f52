#!/usr/bin/env python3
"""The NetBIOS side of a lab host that is not run by Samba.

Listens on UDP 137 of the host's own address and, for every node-status request, does what the
host's row of the lab table says: answer with a well-formed node-status response (its name and
the MAC of its own card), answer with random bytes, answer twice in a row, or flood the asking
port with datagrams. Every answer goes to
the sender of the request, so nothing ever leaves the lab.

Every loop is bounded: the process ends by itself after --lifetime seconds, and a flood sends at
most --flood-rate datagrams a second for at most --flood-seconds.
"""

import argparse
import os
import socket
import struct
import sys
import time
from pathlib import Path

NBSTAT_QUESTION_TAIL = b"\x00\x21\x00\x01"  # type NBSTAT, class IN
HEADER_SIZE = 12
QUESTION_NAME_SIZE = 34  # length byte, 32 encoded bytes, empty label


def log(text):
    print(f"{time.time():.3f} {text}", flush=True)


def is_node_status_request(data):
    if len(data) < HEADER_SIZE + QUESTION_NAME_SIZE + 4:
        return False
    flags = struct.unpack(">H", data[2:4])[0]
    is_response = flags & 0x8000
    opcode = (flags >> 11) & 0xF
    return not is_response and opcode == 0 and data[-4:] == NBSTAT_QUESTION_TAIL


def own_mac(device="eth0"):
    """The MAC of the host's card, as a real machine puts its own in the answer; when the card
    cannot be read, a locally administered one."""
    try:
        return bytes.fromhex(Path(f"/sys/class/net/{device}/address").read_text().strip()
                             .replace(":", ""))
    except (OSError, ValueError):
        return bytes.fromhex("020000000001")


def node_status_response(request, host_name, mac):
    """An RFC 1002 node-status response naming the host, a workstation and a file server."""
    transaction_id = request[0:2]
    header = transaction_id + struct.pack(">HHHHH", 0x8400, 0, 1, 0, 0)
    question_name = request[HEADER_SIZE : HEADER_SIZE + QUESTION_NAME_SIZE]
    padded = host_name.upper().encode("ascii")[:15].ljust(15, b" ")
    names = [padded + b"\x00", padded + b"\x20", b"LAB".ljust(15, b" ") + b"\x00"]
    name_flags = [0x0400, 0x0400, 0x8400]  # active; the last one is a group name
    rdata = bytes([len(names)])
    for name, flags in zip(names, name_flags):
        rdata += name + struct.pack(">H", flags)
    rdata += mac + bytes(40)  # unit id (MAC), then zeroed statistics
    record = question_name + struct.pack(">HHIH", 0x21, 1, 0, len(rdata)) + rdata
    return header + record


def flood(sock, target, rate, seconds):
    """Sends junk datagrams to target at about `rate` a second for `seconds`; returns the count."""
    log(f"flood started to {target[0]}:{target[1]}")
    interval = 1.0 / rate
    started = time.monotonic()
    sent = 0
    limit = int(rate * seconds)
    while sent < limit and time.monotonic() - started < seconds:
        try:
            sock.sendto(os.urandom(64), target)
        except OSError:
            pass  # a full queue or an unreachable report: keep the pace, drop the datagram
        sent += 1
        next_send = started + sent * interval
        delay = next_send - time.monotonic()
        if delay > 0:
            time.sleep(delay)
    log(f"flood ended after {sent} datagrams")
    return sent


def serve(args):
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    # Bound to the unicast address: broadcasts of other hosts on the lab bridge are not ours.
    sock.bind((args.address, 137))
    log(f"listening on {args.address}:137 as {args.mode}")
    deadline = time.monotonic() + args.lifetime
    flooded = False
    mac = own_mac()
    while time.monotonic() < deadline:
        sock.settimeout(max(0.1, min(1.0, deadline - time.monotonic())))
        try:
            data, sender = sock.recvfrom(2048)
        except socket.timeout:
            continue
        if not is_node_status_request(data):
            continue
        log(f"request from {sender[0]}:{sender[1]}")
        if args.mode == "answer":
            sock.sendto(node_status_response(data, args.name, mac), sender)
        elif args.mode == "garbage":
            sock.sendto(os.urandom(37), sender)
        elif args.mode == "twice":
            answer = node_status_response(data, args.name, mac)
            sock.sendto(answer, sender)
            sock.sendto(answer, sender)
        elif args.mode == "flood" and not flooded:
            flooded = True
            flood(sock, sender, args.flood_rate, args.flood_seconds)
    log("lifetime over")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--address", required=True)
    parser.add_argument("--name", required=True)
    parser.add_argument("--mode", required=True, choices=["answer", "garbage", "twice", "flood"])
    parser.add_argument("--lifetime", type=float, default=3600)
    parser.add_argument("--flood-rate", type=float, default=1000)
    parser.add_argument("--flood-seconds", type=float, default=30)
    serve(parser.parse_args())
    return 0


if __name__ == "__main__":
    sys.exit(main())
