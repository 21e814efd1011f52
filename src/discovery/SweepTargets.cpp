/*
 * Parses dotted decimal addresses and builds the networks a sweep asks. Both builders make sure
 * that no two networks overlap, then pass each one to the same insertion step, which updates the
 * host count, the longest run and an address-sorted copy together. The membership test
 * binary-searches that copy and relies on the networks being disjoint.
 */
#include "SweepTargets.h"

#include <algorithm>
#include <charconv>
#include <system_error>

namespace {

// Reads one decimal octet at text[pos...] up to the next dot or the end.
bool ReadOctet(const std::string& text, std::size_t& pos, unsigned& octet) {
  const char* begin = text.data() + pos;
  const char* const end = text.data() + text.size();
  if (begin == end || *begin < '0' || *begin > '9') return false;
  // No leading zeros: "010" is a different address to some readers and to none of ours.
  if (*begin == '0' && begin + 1 != end && begin[1] >= '0' && begin[1] <= '9') return false;
  const auto [parsedTo, error] = std::from_chars(begin, end, octet);
  if (error != std::errc() || octet > 255) return false;
  pos = static_cast<std::size_t>(parsedTo - text.data());
  return true;
}

bool ParseOctets(const std::string& text, int count, Ipv4Address& value) {
  std::size_t pos = 0;
  value = 0;
  for (int i = 0; i < count; ++i) {
    if (i > 0) {
      if (pos >= text.size() || text[pos] != '.') return false;
      ++pos;
    }
    unsigned octet = 0;
    if (!ReadOctet(text, pos, octet)) return false;
    // Three octets fill only the low 24 bits: "192.168.1" gives 0xC0A801, which ForPrefixes shifts
    // up by 8 to make room for the host.
    value = (value << 8) | octet;
  }
  return pos == text.size();
}

constexpr Ipv4Address kPrefixMask24 = 0xFFFFFF00u;

}  // namespace

bool ParseIpv4(const std::string& text, Ipv4Address& address) {
  return ParseOctets(text, 4, address);
}

CSweepTargets CSweepTargets::ForPrefixes(const std::vector<std::string>& prefixes) {
  CSweepTargets targets;
  for (const std::string& text : prefixes) {
    Ipv4Address prefix = 0;
    if (!ParseOctets(text, 3, prefix)) continue;
    const SAddressRange network{(prefix << 8) | 1u, (prefix << 8) | 254u};
    // Every network added here is a whole 1 to 254 run, so testing its first host is enough to
    // find a repeat.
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
      // The maximum matters when a range lies inside the one before: 1-10 followed by 3-5 must
      // stay 1-10.
      merged.back().last = std::max(merged.back().last, range.last);
    } else {
      merged.push_back(range);
    }
  }
  CSweepTargets targets;
  for (const SAddressRange& range : merged) {
    Ipv4Address first = range.first;
    while (true) {
      const Ipv4Address endOf24 = first | ~kPrefixMask24;
      const Ipv4Address last = std::min(range.last, endOf24);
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

bool CSweepTargets::Contains(Ipv4Address address) const {
  // The first network that starts after the address; the one before it may hold it.
  const auto after = std::upper_bound(
      m_sorted.begin(), m_sorted.end(), address,
      [](Ipv4Address value, const SAddressRange& range) { return value < range.first; });
  return after != m_sorted.begin() && address <= std::prev(after)->last;
}

bool CSweepTargets::Contains(const std::string& address) const {
  Ipv4Address value = 0;
  return ParseIpv4(address, value) && Contains(value);
}
