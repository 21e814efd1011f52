/*
 * Turns the text a user gives for networks into ranges of host addresses, both ends included, and
 * refuses bad text with an explanation in error. A name from the command line goes straight to
 * ParseNamedNetwork; a file goes through ReadNetworkFile for its bytes and then ParseNetworkList,
 * which hands its lines to the same parser. WholeLocalNetwork starts from a netmask instead, and
 * cuts a wide network where the parser would refuse it.
 */
#include "NamedNetworks.h"

#include <algorithm>
#include <charconv>
#include <system_error>

#include "FileAccess.h"

namespace {

std::string Quoted(const std::string& text) {
  return "'" + text + "'";
}

// Takes 0 to 32. Shifting a 32-bit value by 32 is undefined, hence the separate case for 0.
Ipv4Addr MaskOf(int prefixLength) {
  return prefixLength == 0 ? 0 : ~Ipv4Addr{0} << (32 - prefixLength);
}

SAddressRange HostsOfBlock(Ipv4Addr address, int prefixLength) {
  const Ipv4Addr network = address & MaskOf(prefixLength);
  const Ipv4Addr broadcast = network | ~MaskOf(prefixLength);
  // A /31 is a point-to-point link whose two addresses are both hosts; a /32 is one host.
  if (prefixLength >= 31) return {network, broadcast};
  return {network + 1, broadcast - 1};
}

std::string TrimmedLine(std::string line) {
  // The comment goes first, so that the blanks between a network and its '#' are trimmed too. The
  // '\r' among the blanks lets files with CRLF line ends through.
  const std::size_t comment = line.find('#');
  if (comment != std::string::npos) line.erase(comment);
  const char* const blanks = " \t\r";
  const std::size_t first = line.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  return line.substr(first, line.find_last_not_of(blanks) - first + 1);
}

}  // namespace

bool ParseNamedNetwork(const std::string& text, SAddressRange& hosts, std::string& error) {
  const std::size_t slash = text.find('/');
  Ipv4Addr address = 0;
  if (!ParseIpv4(text.substr(0, slash), address)) {
    error = "bad network " + Quoted(text) + ": not an IPv4 address a.b.c.d or block a.b.c.d/n";
    return false;
  }
  if (slash == std::string::npos) {
    hosts = {address, address};
    return true;
  }
  const std::string length = text.substr(slash + 1);
  int prefixLength = -1;
  const char* const end = length.data() + length.size();
  const auto [parsedTo, failure] = std::from_chars(length.data(), end, prefixLength);
  // from_chars stops at the first character it cannot use, so parsedTo gives away trailing text as
  // in "24x". It accepts a minus sign, hence the test below 0.
  if (length.empty() || failure != std::errc() || parsedTo != end || prefixLength < 0 ||
      prefixLength > 32) {
    error = "bad network " + Quoted(text) + ": the prefix length is a number from " +
            std::to_string(kWidestNamedPrefix) + " to 32";
    return false;
  }
  if (prefixLength < kWidestNamedPrefix) {
    error = "network " + Quoted(text) + " is wider than /" + std::to_string(kWidestNamedPrefix) +
            ": name it as blocks of /" + std::to_string(kWidestNamedPrefix) + " or narrower";
    return false;
  }
  hosts = HostsOfBlock(address, prefixLength);
  return true;
}

bool CheckNamedNetworks(const std::vector<std::string>& networks, std::string& error) {
  SAddressRange hosts;
  return std::all_of(networks.begin(), networks.end(), [&](const std::string& network) {
    return ParseNamedNetwork(network, hosts, error);
  });
}

bool ParseNetworkList(const std::string& contents, const std::string& name,
                      std::vector<SAddressRange>& hosts, std::string& error) {
  std::size_t lineNumber = 0;
  for (std::size_t start = 0; start < contents.size();) {
    std::size_t end = contents.find('\n', start);
    if (end == std::string::npos) end = contents.size();
    // Counted before empty lines are skipped, so that the error names the line as an editor
    // numbers it.
    ++lineNumber;
    const std::string line = TrimmedLine(contents.substr(start, end - start));
    // After a last line without '\n' this is one past the size, which ends the loop.
    start = end + 1;
    if (line.empty()) continue;
    SAddressRange range;
    if (!ParseNamedNetwork(line, range, error)) {
      error = name + ": line " + std::to_string(lineNumber) + ": " + error;
      return false;
    }
    hosts.push_back(range);
  }
  return true;
}

SAddressRange WholeLocalNetwork(Ipv4Addr address, int prefixLength, bool& widened) {
  widened = prefixLength < kWidestNamedPrefix;
  return HostsOfBlock(address, widened ? kWidestNamedPrefix : std::min(prefixLength, 32));
}

bool ReadNetworkFile(const std::string& name, std::FILE* standardInput, std::string& contents,
                     std::string& error) {
  contents.clear();
  const bool fromInput = name == "-";
  SFileState file;
  const int fd = fromInput ? -1 : OpenRegularFileForReading(name.c_str(), file);
  if (!fromInput && fd < 0) {
    error = name + ": " + file.cause;
    return false;
  }
  char buffer[4096];
  bool failed = false;
  // Reading stops at most one buffer past the limit, enough to tell a file that is too large from
  // one that just fits.
  while (contents.size() <= kMostNetworkFileBytes) {
    const long count = fromInput
                           ? static_cast<long>(std::fread(buffer, 1, sizeof buffer, standardInput))
                           : ReadFromFile(fd, buffer, sizeof buffer, file);
    // fread returns 0 at the end of the input and on an error alike; ferror tells them apart.
    if (count < 0 || (fromInput && count == 0 && std::ferror(standardInput))) failed = true;
    if (count <= 0) break;
    contents.append(buffer, static_cast<std::size_t>(count));
  }
  if (fd >= 0) CloseFile(fd);
  const std::string shown = fromInput ? "standard input" : name;
  if (failed) {
    error = shown + ": " + (fromInput ? std::string("cannot be read") : file.cause);
    return false;
  }
  if (contents.size() > kMostNetworkFileBytes) {
    error = shown + ": larger than " + std::to_string(kMostNetworkFileBytes) + " bytes";
    return false;
  }
  return true;
}
