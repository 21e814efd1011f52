#include "SweepTargets.h"

#include <algorithm>

namespace {

constexpr Ipv4Addr kPrefixMask24 = 0xFFFFFF00u;

}  // namespace

CSweepTargets CSweepTargets::ForPrefixes(const std::vector<std::string>& prefixes) {
  CSweepTargets targets;
  for (const std::string& text : prefixes) {
    Ipv4Addr prefix = 0;
    if (!ParseIpv4Prefix24(text, prefix)) continue;
    const SAddressRange network{(prefix << 8) | 1u, (prefix << 8) | 254u};
    if (targets.Contains(network.first)) continue;
    targets.Add(network);
  }
  return targets;
}

CSweepTargets CSweepTargets::ForRanges(std::vector<SAddressRange> ranges) {
  std::sort(ranges.begin(), ranges.end(),
            [](const SAddressRange& a, const SAddressRange& b) { return a.first < b.first; });
  std::vector<SAddressRange> merged;
  for (const SAddressRange& range : ranges) {
    if (range.last < range.first) continue;
    // Overlapping or touching runs become one; last + 1 cannot wrap below 255.255.255.255.
    if (!merged.empty() &&
        (merged.back().last == 0xFFFFFFFFu || range.first <= merged.back().last + 1)) {
      merged.back().last = std::max(merged.back().last, range.last);
    } else {
      merged.push_back(range);
    }
  }
  CSweepTargets targets;
  for (const SAddressRange& range : merged) {
    Ipv4Addr first = range.first;
    while (true) {
      const Ipv4Addr endOf24 = first | ~kPrefixMask24;
      const Ipv4Addr last = std::min(range.last, endOf24);
      targets.Add({first, last});
      if (last == range.last) break;
      first = last + 1;
    }
  }
  return targets;
}

void CSweepTargets::Add(SAddressRange network) {
  m_networks.push_back(network);
  m_hostCount += network.Size();
  m_longest = std::max(m_longest, network.Size());
  // Inserting in address order keeps m_sorted searchable, while m_networks keeps the order of the
  // calls.
  const auto at = std::lower_bound(
      m_sorted.begin(), m_sorted.end(), network,
      [](const SAddressRange& a, const SAddressRange& b) { return a.first < b.first; });
  m_sorted.insert(at, network);
}

bool CSweepTargets::Contains(Ipv4Addr address) const {
  // The first network that starts after the address; the one before it may hold it.
  const auto after = std::upper_bound(
      m_sorted.begin(), m_sorted.end(), address,
      [](Ipv4Addr value, const SAddressRange& range) { return value < range.first; });
  return after != m_sorted.begin() && address <= std::prev(after)->last;
}

bool CSweepTargets::Contains(const std::string& address) const {
  Ipv4Addr value = 0;
  return ParseIpv4(address, value) && Contains(value);
}
