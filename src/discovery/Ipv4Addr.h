#pragma once

#include <cstdint>
#include <string>

// IPv4 addresses as the search handles them: a number with a in the high byte of a.b.c.d, written
// as dotted decimal without leading zeros.
using Ipv4Addr = std::uint32_t;

// "a.b.c.d" in decimal without leading zeros, nothing before or after it; false otherwise.
bool ParseIpv4(const std::string& text, Ipv4Addr& address);
// "a.b.c", the same way: the /24 prefix of the addresses a.b.c.0 to a.b.c.255 (prefix << 8).
bool ParseIpv4Prefix24(const std::string& text, Ipv4Addr& prefix);

// "a.b.c.d"; "a.b.c", the /24 prefix of the address.
std::string FormatIpv4(Ipv4Addr address);
std::string FormatPrefix24(Ipv4Addr address);

// 127.0.0.0/8.
bool IsLoopback(Ipv4Addr address);
// Loopback, and 0.0.0.0/8, which some systems (Linux among them) connect to this machine as well.
bool IsLocalMachineAddress(Ipv4Addr address);
