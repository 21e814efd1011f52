#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "Ipv4Addr.h"

// A run of consecutive host addresses, both ends included.
struct SAddressRange {
  Ipv4Addr first = 0;
  Ipv4Addr last = 0;
  std::size_t Size() const { return static_cast<std::size_t>(last - first) + 1; }
  bool operator==(const SAddressRange&) const = default;
};

// What one search sweeps: its networks, each a run of hosts within one /24, in the order their
// requests go out. Every host is in one network only, so it is asked once per sweep.
class CSweepTargets {
 public:
  CSweepTargets() = default;

  // Hosts 1 to 254 of each /24 prefix ("a.b.c"), in the order given; a prefix listed again adds
  // nothing, and a prefix that is not three octets is skipped.
  static CSweepTargets ForPrefixes(const std::vector<std::string>& prefixes);
  // The given hosts, each once however often the ranges name it, in ascending order, cut into
  // one network per /24.
  static CSweepTargets ForRanges(std::vector<SAddressRange> ranges);

  bool Empty() const { return m_networks.empty(); }
  const std::vector<SAddressRange>& Networks() const { return m_networks; }
  std::size_t HostCount() const { return m_hostCount; }
  // The most hosts of any one network: the sweep's number of rounds.
  std::size_t LongestNetwork() const { return m_longest; }
  // True when the sweep asks this address (dotted decimal).
  bool Contains(const std::string& address) const;
  bool Contains(Ipv4Addr address) const;

 private:
  void Add(SAddressRange network);

  std::vector<SAddressRange> m_networks;
  std::vector<SAddressRange> m_sorted;  // the networks by address, for Contains
  std::size_t m_hostCount = 0;
  std::size_t m_longest = 0;
};
