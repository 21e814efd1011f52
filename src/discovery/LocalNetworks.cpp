#include "LocalNetworks.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include "Search.h"

namespace {

bool IsUpAndRunning(const ifaddrs& entry) {
  return (entry.ifa_flags & IFF_UP) != 0 && (entry.ifa_flags & IFF_RUNNING) != 0;
}

bool IsLoopback(const ifaddrs& entry, std::uint32_t address) {
  return (entry.ifa_flags & IFF_LOOPBACK) != 0 || (address >> 24) == 127;
}

std::string FormatOctets(std::uint32_t address, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += '.';
    text += std::to_string((address >> (24 - 8 * i)) & 0xFFu);
  }
  return text;
}

}  // namespace

std::vector<std::uint32_t> GetLocalIpv4Addresses() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return {};
  std::vector<std::uint32_t> others;
  std::vector<std::uint32_t> loopbacks;
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
    if (!IsUpAndRunning(*entry)) continue;
    const auto* inet = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
    const std::uint32_t address = ntohl(inet->sin_addr.s_addr);
    (IsLoopback(*entry, address) ? loopbacks : others).push_back(address);
  }
  freeifaddrs(list);
  // A host name resolves to the loopback address only on a machine without a connected adapter.
  return others.empty() ? loopbacks : others;
}

std::string FormatIpv4(std::uint32_t address) {
  return FormatOctets(address, 4);
}

std::string FormatPrefix24(std::uint32_t address) {
  return FormatOctets(address, 3);
}

std::vector<std::string> CollectLocalNetworks(const std::vector<std::uint32_t>& addresses,
                                              ILocalNetworksView& view) {
  std::vector<std::string> prefixes;
  for (const std::uint32_t address : addresses) {
    view.LogLine(kLocalAddressLog + FormatIpv4(address));
    if (prefixes.empty()) view.SetStartAddress(address);
    prefixes.push_back(FormatPrefix24(address));
  }
  return prefixes;
}
