#pragma once

#include <cstddef>
#include <string>

// One blocking HTTP request with libcurl's easy interface. Returns the response body when the
// final status is 200 and the transfer was not aborted; otherwise an empty string. Empty
// postFields means GET, otherwise a POST carrying them. timeoutSeconds bounds the connection phase
// and the whole transfer. Never throws. Needs libcurl's global initialisation.
std::string ProbeServer(std::string url, std::string postFields, long timeoutSeconds);

// libcurl write callback: appends size * count bytes to the std::string that userdata points to.
// A null userdata takes nothing and returns 0, which makes libcurl end the transfer.
size_t ProbeWriteCallback(char* data, size_t size, size_t count, void* userdata);

// Process-wide switch that makes every running and later probe end at once with an empty result.
// Thrown only at shutdown (and reset by tests).
void SetAbortProbes(bool abort);
