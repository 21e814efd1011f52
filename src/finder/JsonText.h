#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// bytes as a JSON string, quotes included, in plain ASCII: every control character (C0, DEL and
// C1) and every other character beyond ASCII is written as a \u escape (a surrogate pair beyond
// the Basic Multilingual Plane), and each byte that is not part of well-formed UTF-8 as U+FFFD.
// The bytes come from the LAN and from conf.dat: nothing in them can end the string, the line or
// the object, nor reach a terminal as a control sequence.
std::string JsonString(std::string_view bytes);

// The start of bytes that holds its first maxCharacters characters read as UTF-8, where each byte
// that is not part of well-formed UTF-8 counts as one character; never cuts a character in two.
std::string_view Utf8Prefix(std::string_view bytes, std::size_t maxCharacters);
