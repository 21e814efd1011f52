/*
 * Reads bytes as UTF-8 one character at a time, either to write them as a JSON string or to cut a
 * prefix at a character boundary. Both public functions step through the input with the same
 * decoder. A length of 0 from it marks a stray byte, which they pass over alone, so their loops
 * advance on every turn. The decoder reads the first byte unchecked, so both loops test for
 * remaining input before they call it.
 */
#include "JsonText.h"

#include <cstdint>

namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

// The length of the well-formed sequence at the start of bytes (1 to 4), or 0 when its first
// byte starts none: no overlong form, no surrogate, nothing beyond U+10FFFF.
std::size_t WellFormedLength(std::string_view bytes, char32_t& character) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) {
    character = lead;
    return 1;
  }
  std::size_t length = 0;
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;  // the bounds of the second byte
  // C0 and C1 could only start overlong forms of ASCII, so the two-byte leads begin at C2.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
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
  // The shift leaves the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four.
  // E2 82 AC gives 0x2, then 0x82, then 0x20AC.
  char32_t value = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if (i > 1 && (byte(i) < 0x80 || byte(i) > 0xBF)) return 0;
    value = (value << 6) | (byte(i) & 0x3F);
  }
  character = value;
  return length;
}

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
    bytes.remove_prefix(length == 0 ? 1 : length);
  }
  out += '"';
  return out;
}
