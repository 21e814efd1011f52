#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "SweepTargets.h"

// The networks trevask-find is pointed at, as its user writes them.

// The narrowest block a network may name: a wider one (a /8, say) is a mistake, not a search.
inline constexpr int kWidestNamedPrefix = 16;
// The most addresses one run sweeps, over every network named: sixteen /16 blocks.
inline constexpr std::size_t kMostNamedHosts = std::size_t{1} << 20;
// The most bytes a file of networks may hold.
inline constexpr std::size_t kMostNetworkFileBytes = std::size_t{1} << 20;

// The usable hosts of one network: "a.b.c.d" is that address alone; "a.b.c.d/n" (n from 16 to
// 32) is the block around it without its network and broadcast addresses (a /31 has two hosts, a
// /32 one). False, with a line for the user in error, when text names no such network.
bool ParseNamedNetwork(const std::string& text, SAddressRange& hosts, std::string& error);

// True when ParseNamedNetwork takes every one of networks; else false, with the first mistake's
// line in error. The networks of the command line are checked before anything else runs, as the
// options are.
bool CheckNamedNetworks(const std::vector<std::string>& networks, std::string& error);

// A file's networks: one per line, blanks around it allowed, '#' and what follows it a comment,
// empty lines skipped. name is the file's name for the error line ("FILE: line N: ...").
bool ParseNetworkList(const std::string& contents, const std::string& name,
                      std::vector<SAddressRange>& hosts, std::string& error);

// The network of a local address by its netmask, without its network and broadcast addresses;
// one wider than /16 is cut to the /16 around the address (widened is then set).
SAddressRange WholeLocalNetwork(Ipv4Addr address, int prefixLength, bool& widened);

// Reads a file of networks (UTF-8 name; "-" is standard input), at most kMostNetworkFileBytes.
// False, with a line for the user, when it cannot be read or is larger.
bool ReadNetworkFile(const std::string& name, std::FILE* standardInput, std::string& contents,
                     std::string& error);
