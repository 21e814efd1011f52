// The machine's IPv4 addresses from the kernel's interface list.
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include "LocalNetworks.h"

namespace {

bool IsUpAndRunning(const ifaddrs& entry) {
  return (entry.ifa_flags & IFF_UP) != 0 && (entry.ifa_flags & IFF_RUNNING) != 0;
}

bool IsLoopbackEntry(const ifaddrs& entry, std::uint32_t address) {
  return (entry.ifa_flags & IFF_LOOPBACK) != 0 || IsLoopback(address);
}

// The netmask's leading ones; a netmask with a gap counts up to it.
int PrefixLength(const ifaddrs& entry) {
  if (entry.ifa_netmask == nullptr || entry.ifa_netmask->sa_family != AF_INET) return 32;
  const std::uint32_t mask =
      ntohl(reinterpret_cast<const sockaddr_in*>(entry.ifa_netmask)->sin_addr.s_addr);
  int length = 0;
  while (length < 32 && (mask & (0x80000000u >> length)) != 0) ++length;
  return length;
}

}  // namespace

std::vector<SLocalIpv4> GetLocalIpv4Networks() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return {};
  std::vector<SLocalIpv4> others;
  std::vector<SLocalIpv4> loopbacks;
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
    if (!IsUpAndRunning(*entry)) continue;
    const auto* inet = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
    const std::uint32_t address = ntohl(inet->sin_addr.s_addr);
    (IsLoopbackEntry(*entry, address) ? loopbacks : others)
        .push_back({address, PrefixLength(*entry)});
  }
  freeifaddrs(list);
  // A host name resolves to the loopback address only on a machine without a connected adapter.
  return others.empty() ? loopbacks : others;
}
