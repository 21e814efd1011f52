#include "ServerLine.h"

#include <charconv>
#include <system_error>

#include "JsonText.h"

namespace {

constexpr std::string_view kHttpScheme = "http://";
constexpr int kDefaultHttpPort = 80;
constexpr int kMaxPort = 65535;

std::optional<int> ParsePort(std::string_view text) {
  int port = 0;
  const char* end = text.data() + text.size();
  const auto [parsedTo, error] = std::from_chars(text.data(), end, port);
  if (text.empty() || error != std::errc() || parsedTo != end || port < 0 || port > kMaxPort)
    return std::nullopt;
  return port;
}

// A URL from conf.dat as one line of text: a control character, which the probe would have
// refused anyway, becomes '?' rather than end the line or reach a terminal.
std::string PrintableUrl(std::string url) {
  for (char& byte : url) {
    if (static_cast<unsigned char>(byte) < 0x20 || byte == 0x7F) byte = '?';
  }
  return url;
}

}  // namespace

std::string_view VersionLine(std::string_view versionFile) {
  const std::size_t lineEnd = versionFile.find_first_of("\r\n");
  return Utf8Prefix(versionFile.substr(0, lineEnd), kMaxVersionCharacters);
}

SServerPlace PlaceOfServerUrl(std::string_view url) {
  if (url.starts_with(kHttpScheme)) url.remove_prefix(kHttpScheme.size());
  const std::string_view authority = url.substr(0, url.find_first_of("/?#"));
  const std::size_t colon = authority.rfind(':');
  if (colon == std::string_view::npos) return {std::string(authority), kDefaultHttpPort};
  return {std::string(authority.substr(0, colon)), ParsePort(authority.substr(colon + 1))};
}

std::string ServerLine(const std::string& url, bool json,
                       const std::optional<std::string>& versionFile, const SHostIdentity& host) {
  if (!json) return PrintableUrl(url);
  const SServerPlace place = PlaceOfServerUrl(url);
  std::string line = "{\"url\":" + JsonString(url) + ",\"address\":" + JsonString(place.address);
  line += ",\"port\":" + (place.port ? std::to_string(*place.port) : "null");
  line += ",\"version\":" + (versionFile ? JsonString(VersionLine(*versionFile)) : "null");
  line += ",\"name\":" + (host.name.empty() ? "null" : JsonString(host.name));
  line += ",\"mac\":" + (host.mac.empty() ? "null" : JsonString(host.mac));
  return line + "}";
}
