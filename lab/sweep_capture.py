#!/usr/bin/env python3
"""Watches the lab client's own links for the sweep's node-status requests and prints, for each
address asked, the time the request first left:  TIME ADDRESS  (one line each, flushed).

Run it in the client's network namespace (ip netns exec), as root. A request to an address no
host holds never leaves as a UDP datagram: the kernel first asks for the address's link address
(ARP) and drops the datagram when nobody answers. So an address counts as asked at whichever
leaves first: the ARP request for it or the UDP datagram to port 137. Ends by itself after
--seconds, or when killed.

With --answers it watches the other way instead: for each host whose node-status answer reaches
the search's port, the time its first answer arrived:  TIME ADDRESS.

With --every it prints every request that leaves, the loopback's included (where the request to
the client's own address goes), not only the first for each address:  TIME ADDRESS arp  for a
link-address request, and  TIME ADDRESS udp SOURCE-PORT DATAGRAM-IN-HEX  for a datagram to port
137 (at most the first 512 bytes of its payload).
"""

import argparse
import socket
import struct
import sys
import time

ETH_P_ALL = 0x0003
PACKET_HOST = 0
PACKET_OUTGOING = 4
ETHERTYPE_IPV4 = 0x0800
ETHERTYPE_ARP = 0x0806
ARP_REQUEST = 1
UDP = 17
NETBIOS_NAME_PORT = 137
SEARCH_PORT = 4321
MAX_PAYLOAD_SHOWN = 512


def asked_address(frame):
    """The address a sweep request asks, or None for any other frame."""
    ethertype = struct.unpack_from("!H", frame, 12)[0]
    if ethertype == ETHERTYPE_ARP and len(frame) >= 42:
        if struct.unpack_from("!H", frame, 20)[0] == ARP_REQUEST:
            return socket.inet_ntoa(frame[38:42])
    elif ethertype == ETHERTYPE_IPV4 and len(frame) >= 34 and frame[23] == UDP:
        header_length = (frame[14] & 0x0F) * 4
        if len(frame) >= 14 + header_length + 4:
            port = struct.unpack_from("!H", frame, 14 + header_length + 2)[0]
            if port == NETBIOS_NAME_PORT:
                return socket.inet_ntoa(frame[30:34])
    return None


def every_request(frame):
    """What --every prints of a sweep request after its time, or None for any other frame."""
    address = asked_address(frame)
    if address is None:
        return None
    if struct.unpack_from("!H", frame, 12)[0] == ETHERTYPE_ARP:
        return f"{address} arp"
    start = 14 + (frame[14] & 0x0F) * 4
    source_port, _, length = struct.unpack_from("!HHH", frame, start)
    payload = frame[start + 8:start + max(8, length)][:MAX_PAYLOAD_SHOWN]
    return f"{address} udp {source_port} {payload.hex()}"


def answering_address(frame):
    """The sender of a node-status answer to the search's port, or None for any other frame."""
    if len(frame) < 34 or struct.unpack_from("!H", frame, 12)[0] != ETHERTYPE_IPV4:
        return None
    header_length = (frame[14] & 0x0F) * 4
    if frame[23] != UDP or len(frame) < 14 + header_length + 4:
        return None
    ports = struct.unpack_from("!HH", frame, 14 + header_length)
    return socket.inet_ntoa(frame[26:30]) if ports == (NETBIOS_NAME_PORT, SEARCH_PORT) else None


def frames(seconds, direction):
    """The frames that pass any link of the namespace in direction, as (device, frame), for
    seconds. Prints "ready" once it watches."""
    capture = socket.socket(socket.AF_PACKET, socket.SOCK_RAW, socket.htons(ETH_P_ALL))
    capture.settimeout(0.5)
    print("ready", flush=True)
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            frame, where = capture.recvfrom(65535)
        except socket.timeout:
            continue
        if where[2] == direction:
            yield where[0], frame


def print_every_request(seconds):
    # On the loopback a datagram passes twice, leaving and arriving: it is counted leaving.
    for _, frame in frames(seconds, PACKET_OUTGOING):
        request = every_request(frame)
        if request:
            print(f"{time.monotonic():.6f} {request}", flush=True)


def print_first_of_each_address(seconds, answers):
    direction, address_of = ((PACKET_HOST, answering_address) if answers
                             else (PACKET_OUTGOING, asked_address))
    seen = set()
    for device, frame in frames(seconds, direction):
        address = address_of(frame) if device != "lo" else None
        if address and address not in seen:
            seen.add(address)
            print(f"{time.monotonic():.6f} {address}", flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--seconds", type=float, default=300)
    mode = parser.add_mutually_exclusive_group()
    mode.add_argument("--answers", action="store_true")
    mode.add_argument("--every", action="store_true")
    args = parser.parse_args()
    if args.every:
        print_every_request(args.seconds)
    else:
        print_first_of_each_address(args.seconds, args.answers)
    return 0


if __name__ == "__main__":
    sys.exit(main())
