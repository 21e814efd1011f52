#pragma once

#include <cstddef>
#include <functional>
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
// ends at once, empty, when the switch is thrown. lostToLink (when given) says whether the link
// lost the probe: its time ran out without an HTTP answer and no connection was made (no answer
// to the connect at all, as lost handshakes give), or one was made only after its handshake was
// lost once; unlike a refused connection or a server that accepted at once and then stalled.
std::string ProbeServer(std::string url, long timeoutSeconds, CProbeAbort* abort = nullptr,
                        bool* lostToLink = nullptr);

// A probe lost to the link is tried again: runs probe, and once more when the link lost it (probe
// sets lostToLink as ProbeServer does); a refusal, any HTTP answer and a server that accepted at
// once and stalled are final. Returns the last probe's body.
std::string ProbeAgainIfLostToLink(const std::function<std::string(bool& lostToLink)>& probe);

// ProbeServer under that rule: each of its probes keeps the time limit.
std::string ProbeServerPatiently(const std::string& url, long timeoutSeconds,
                                 CProbeAbort* abort = nullptr);

// libcurl write callback: appends size * count bytes to the std::string that userdata points to,
// up to kMaxProbeBodyBytes in all; it returns 0 once that cap cuts the data, which makes libcurl
// end the transfer. A null userdata takes nothing and returns 0.
size_t ProbeWriteCallback(char* data, size_t size, size_t count, void* userdata);
