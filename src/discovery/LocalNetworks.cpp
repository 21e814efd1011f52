#include "LocalNetworks.h"

std::vector<std::uint32_t> GetLocalIpv4Addresses() {
  std::vector<std::uint32_t> addresses;
  for (const SLocalIpv4& local : GetLocalIpv4Networks()) addresses.push_back(local.address);
  return addresses;
}

std::vector<std::string> CollectLocalNetworks(const std::vector<std::uint32_t>& addresses,
                                              ILocalNetworksView& view) {
  std::vector<std::string> prefixes;
  for (const std::uint32_t address : addresses) {
    view.ShowLocalAddress(address);
    if (prefixes.empty()) view.SetStartAddress(address);
    prefixes.push_back(FormatPrefix24(address));
  }
  return prefixes;
}
