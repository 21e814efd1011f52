#pragma once

#include <cstddef>
#include <string>

class CProbeAbort;

// The most of a body a probe keeps; a longer one ends the transfer there.
inline constexpr std::size_t kMaxProbeBodyBytes = 64 * 1024;

// One blocking HTTP GET with libcurl's easy interface. Returns the response body (at most
// kMaxProbeBodyBytes of it) when the final status is 200 and the transfer was not aborted;
// otherwise an empty string. timeoutSeconds bounds the connection phase and the whole transfer.
// Never throws. Needs libcurl's global initialisation.
//
// Whatever the answering host says, the probe speaks HTTP only, follows at most five redirects,
// looks up no host name (a URL naming a host gives an empty result), and reaches loopback or
// 0.0.0.0/8 only when url itself names a loopback address. Under abort (null: none), the probe
// ends at once, empty, when the switch is thrown.
std::string ProbeServer(std::string url, long timeoutSeconds, CProbeAbort* abort = nullptr);

// libcurl write callback: appends size * count bytes to the std::string that userdata points to,
// up to kMaxProbeBodyBytes in all; it returns 0 once that cap cuts the data, which makes libcurl
// end the transfer. A null userdata takes nothing and returns 0.
size_t ProbeWriteCallback(char* data, size_t size, size_t count, void* userdata);
