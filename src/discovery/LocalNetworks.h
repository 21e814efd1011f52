#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Ipv4Addr.h"

// One of the machine's IPv4 addresses (a in the high byte of a.b.c.d) and the length of its
// network's prefix (its netmask's bits).
struct SLocalIpv4 {
  std::uint32_t address = 0;
  int prefixLength = 32;
};

// The machine's IPv4 addresses as the search sees them: addresses of interfaces that are up and
// running, in kernel order; the loopback addresses only when there is no other.
std::vector<SLocalIpv4> GetLocalIpv4Networks();
// The same addresses without their prefixes.
std::vector<std::uint32_t> GetLocalIpv4Addresses();

// Where collecting the local networks shows what it found.
class ILocalNetworksView {
 public:
  virtual ~ILocalNetworksView() = default;
  // One of the machine's addresses (a in the high byte), in the order found.
  virtual void ShowLocalAddress(std::uint32_t address) = 0;
  // The address a search starts from (a in the high byte).
  virtual void SetStartAddress(std::uint32_t address) = 0;
};

// For each address in order: shows it, shows the first one as the start address as well, and
// collects its /24 prefix (duplicates kept). Returns the prefixes.
std::vector<std::string> CollectLocalNetworks(const std::vector<std::uint32_t>& addresses,
                                              ILocalNetworksView& view);
