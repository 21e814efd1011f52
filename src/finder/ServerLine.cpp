/*
 * Builds the line printed for a server: the bare URL with its control characters masked, or a JSON
 * object. For JSON, PlaceOfServerUrl splits the URL into address and port, VersionLine cuts the
 * version file down, and JsonString escapes the text. JsonString and Utf8Prefix both step through
 * bytes with WellFormedLength, so they agree on what one character is. RememberedServerLine
 * extends the object that ServerLine returns.
 */
#include "ServerLine.h"

#include <charconv>
#include <cstdint>
#include <system_error>

namespace {

constexpr std::string_view kHttpScheme = "http://";
constexpr int kDefaultHttpPort = 80;
constexpr int kMaxPort = 65535;

// Digits must fill the whole text: "", "80x", "-1" and "65536" give no port, while "0" is
// accepted.
std::optional<int> ParsePort(std::string_view text) {
  int port = 0;
  const char* end = text.data() + text.size();
  const auto [parsedTo, error] = std::from_chars(text.data(), end, port);
  if (text.empty() || error != std::errc() || parsedTo != end || port < 0 || port > kMaxPort)
    return std::nullopt;
  return port;
}

// A URL from conf.dat as one line of text: a control character, which the probe would have
// refused anyway, becomes '?' rather than end the line or reach a terminal; so does a C1 control
// written in UTF-8, which a terminal may take for the start of a sequence.
std::string PrintableUrl(const std::string& url) {
  std::string shown;
  for (std::size_t i = 0; i < url.size(); ++i) {
    const auto byte = static_cast<unsigned char>(url[i]);
    const bool c1 = byte == 0xC2 && i + 1 < url.size() &&
                    static_cast<unsigned char>(url[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(url[i + 1]) <= 0x9F;
    // Skips the second byte, so the pair C2 9B becomes a single '?'. Other characters led by C2,
    // such as C2 A9, pass unchanged.
    if (c1) ++i;
    shown += (byte < 0x20 || byte == 0x7F || c1) ? '?' : url[i];
  }
  return shown;
}

constexpr char32_t kReplacementCharacter = 0xFFFD;

// The length of the well-formed sequence at the start of bytes (1 to 4), or 0 when its first
// byte starts none: no overlong form, no surrogate, nothing beyond U+10FFFF.
std::size_t WellFormedLength(std::string_view bytes, char32_t& character) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  // Reads the first byte unchecked: bytes must not be empty, which both callers test first.
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) {
    character = lead;
    return 1;
  }
  std::size_t length = 0;
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;  // the bounds of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // The narrowed second byte shuts out what the lead byte alone cannot: after E0 and F0 the
    // overlong forms, after ED the surrogates from U+D800, after F4 values beyond U+10FFFF.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (bytes.size() < length || byte(1) < low || byte(1) > high) return 0;
  // Keeps the payload bits of the lead byte: 5, 4 or 3 for lengths 2, 3 and 4. E2 82 AC starts
  // with 2, grows to 0x82 and ends as 0x20AC.
  char32_t value = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if (i > 1 && (byte(i) < 0x80 || byte(i) > 0xBF)) return 0;
    value = (value << 6) | (byte(i) & 0x3F);
  }
  character = value;
  return length;
}

// Writes exactly four hex digits, so unit must fit in 16 bits; AppendEscaped splits larger
// characters first.
void AppendUnicodeEscape(std::string& out, char32_t unit) {
  constexpr char kHex[] = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 0xF];
}

void AppendEscaped(std::string& out, char32_t character) {
  switch (character) {
    case '"':
      out += "\\\"";
      return;
    case '\\':
      out += "\\\\";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    default:
      break;
  }
  if (character >= 0x20 && character < 0x7F) {
    out += static_cast<char>(character);
  } else if (character > 0xFFFF) {
    // U+1F600 leaves the offset 0xF600, whose upper bits give D83D and whose lower ten give DE00.
    const char32_t offset = character - 0x10000;
    AppendUnicodeEscape(out, 0xD800 + (offset >> 10));
    AppendUnicodeEscape(out, 0xDC00 + (offset & 0x3FF));
  } else {
    AppendUnicodeEscape(out, character);
  }
}

}  // namespace

std::string_view Utf8Prefix(std::string_view bytes, std::size_t maxCharacters) {
  std::size_t end = 0;
  for (std::size_t taken = 0; taken < maxCharacters && end < bytes.size(); ++taken) {
    char32_t character = 0;
    const std::size_t length = WellFormedLength(bytes.substr(end), character);
    // A malformed byte still advances by one, so the loop moves on and can pick up a valid
    // character right after it.
    end += length == 0 ? 1 : length;
  }
  return bytes.substr(0, end);
}

std::string JsonString(std::string_view bytes) {
  std::string out = "\"";
  while (!bytes.empty()) {
    char32_t character = 0;
    const std::size_t length = WellFormedLength(bytes, character);
    AppendEscaped(out, length == 0 ? kReplacementCharacter : character);
    // Drops one byte, not the whole broken sequence: a cut-off E2 82 at the end is written as two
    // replacement characters.
    bytes.remove_prefix(length == 0 ? 1 : length);
  }
  out += '"';
  return out;
}

std::string_view VersionLine(std::string_view versionFile) {
  // Without a line end the whole text is taken; a file that begins with one gives an empty
  // version.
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
  // null means there is no version file; a file with an empty first line gives "" instead.
  line += ",\"version\":" + (versionFile ? JsonString(VersionLine(*versionFile)) : "null");
  line += ",\"name\":" + (host.name.empty() ? "null" : JsonString(host.name));
  line += ",\"mac\":" + (host.mac.empty() ? "null" : JsonString(host.mac));
  return line + "}";
}

std::string RememberedServerLine(const std::string& url, bool json, bool answered,
                                 const std::optional<std::string>& versionFile) {
  // A silent server's version is withheld, so its JSON shows null even if the caller passed one.
  std::string line = ServerLine(url, json, answered ? versionFile : std::nullopt);
  if (!json) return line;
  // Relies on ServerLine ending its object with a single '}', which is put back after the added
  // field.
  line.pop_back();  // the object's end
  return line + ",\"answered\":" + (answered ? "true" : "false") + "}";
}
