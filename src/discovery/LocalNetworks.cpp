/*
 * Turns IPv4 addresses packed into 32 bits into dotted text, and hands a list of them to a view
 * while gathering their /24 prefixes.
 */
#include "LocalNetworks.h"

namespace {

std::string FormatOctets(std::uint32_t address, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += '.';
    // The shift takes octets from the high byte down: 0xC0A80105 with count 3 gives "192.168.1".
    // Count must not exceed 4, or the shift turns negative.
    text += std::to_string((address >> (24 - 8 * i)) & 0xFFu);
  }
  return text;
}

}  // namespace

std::vector<std::uint32_t> GetLocalIpv4Addresses() {
  std::vector<std::uint32_t> addresses;
  for (const SLocalIpv4& local : GetLocalIpv4Networks()) addresses.push_back(local.address);
  return addresses;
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
    view.ShowLocalAddress(address);
    if (prefixes.empty()) view.SetStartAddress(address);
    prefixes.push_back(FormatPrefix24(address));
  }
  return prefixes;
}
