#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "NodeStatus.h"

// A server's line on standard output, and the JSON text it is written in.

// bytes as a JSON string, quotes included, in plain ASCII: every control character (C0, DEL and
// C1) and every other character beyond ASCII is written as a \u escape (a surrogate pair beyond
// the Basic Multilingual Plane), and each byte that is not part of well-formed UTF-8 as U+FFFD.
// The bytes come from the LAN and from conf.dat: nothing in them can end the string, the line or
// the object, nor reach a terminal as a control sequence.
std::string JsonString(std::string_view bytes);

// The start of bytes that holds its first maxCharacters characters read as UTF-8, where each byte
// that is not part of well-formed UTF-8 counts as one character; never cuts a character in two.
std::string_view Utf8Prefix(std::string_view bytes, std::size_t maxCharacters);

// The most of the version file's first line that a JSON line carries, in characters.
inline constexpr std::size_t kMaxVersionCharacters = 64;

// The version file's first line: its bytes up to the first CR or LF, at most
// kMaxVersionCharacters characters of them (UTF-8; a stray byte counts as one).
std::string_view VersionLine(std::string_view versionFile);

// Where a server URL ("http://ADDRESS[:PORT]/...") points. conf.dat may hold anything after the
// scheme: the address is the text up to the port or path, the port 80 unless one is written, and
// absent when what is written is no port number.
struct SServerPlace {
  std::string address;
  std::optional<int> port;
};
SServerPlace PlaceOfServerUrl(std::string_view url);

// A server's line on standard output, without its end: the URL (each control character in it,
// C1 included, shown as '?'), or its JSON object
// {"url":...,"address":...,"port":...,"version":...,"name":...,"mac":...} with the first line of
// versionFile as the version (null when the version file gave nothing) and the host's machine
// name and MAC address from its node-status answer (each null when it did not carry them).
std::string ServerLine(const std::string& url, bool json,
                       const std::optional<std::string>& versionFile,
                       const SHostIdentity& host = {});

// A remembered server's line for --remembered: ServerLine, and in JSON one key more, "answered":
// true, or false for one that did not answer (its version null then).
std::string RememberedServerLine(const std::string& url, bool json, bool answered,
                                 const std::optional<std::string>& versionFile);
