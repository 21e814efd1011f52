#pragma once

#include <cstdint>

// The wait per swept address: where the up-down control starts, and its limits.
#include "SearchWait.h"

// The hidden settings of the window as every run starts with them.

// The start and end addresses of the address controls, a in the high byte of a.b.c.d; a change of
// the start address makes the end address a.b.c.255.
inline constexpr std::uint32_t kDefaultStartAddress = 0xC0A80001;  // 192.168.0.1
inline constexpr std::uint32_t kDefaultEndAddress = 0xC0A800FF;    // 192.168.0.255
constexpr std::uint32_t EndAddressFor(std::uint32_t startAddress) {
  return (startAddress & 0xFFFFFF00u) | 0xFFu;
}

// The server list's columns in pixels, before any stretching to the list's width.
inline constexpr int kAddressColumnWidth = 200;
inline constexpr int kActionColumnWidth = 100;

// How often the progress bar is redrawn during a search: often enough to look live, rarely
// enough to cost the sweep nothing.
inline constexpr int kProgressTickMilliseconds = 40;

// The help page: an HTTP URL whose path is /help/fireware.html, chosen when the program is built.
extern const char* const HelpPageUrl;
