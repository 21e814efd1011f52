#include "Ipv4Addr.h"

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

bool ParseOctets(const std::string& text, int count, Ipv4Addr& value) {
  std::size_t pos = 0;
  value = 0;
  for (int i = 0; i < count; ++i) {
    if (i > 0) {
      if (pos >= text.size() || text[pos] != '.') return false;
      ++pos;
    }
    unsigned octet = 0;
    if (!ReadOctet(text, pos, octet)) return false;
    value = (value << 8) | octet;
  }
  return pos == text.size();
}

std::string FormatOctets(Ipv4Addr address, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += '.';
    text += std::to_string((address >> (24 - 8 * i)) & 0xFFu);
  }
  return text;
}

Ipv4Addr FirstOctet(Ipv4Addr address) {
  return address >> 24;
}

}  // namespace

bool ParseIpv4(const std::string& text, Ipv4Addr& address) {
  return ParseOctets(text, 4, address);
}

bool ParseIpv4Prefix24(const std::string& text, Ipv4Addr& prefix) {
  return ParseOctets(text, 3, prefix);
}

std::string FormatIpv4(Ipv4Addr address) {
  return FormatOctets(address, 4);
}

std::string FormatPrefix24(Ipv4Addr address) {
  return FormatOctets(address, 3);
}

bool IsLoopback(Ipv4Addr address) {
  return FirstOctet(address) == 127;
}

bool IsLocalMachineAddress(Ipv4Addr address) {
  return IsLoopback(address) || FirstOctet(address) == 0;
}
