#pragma once

#include <cstddef>
#include <string>

#include "TestSockets.h"

// Blocking steps of the test web server on its non-blocking connections. Each one gives up as
// soon as stop is set, so a server can always be stopped whatever its clients do.

enum class EWaitResult { kReady, kStopped, kTimedOut, kFailed };

// Waits until socket is ready for what (kNoSocket: only the stop flag counts), stop is set, or
// timeoutMs passes (negative: no limit).
EWaitResult WaitForSocket(NativeSocket socket, EWaitFor what, const CWaitableFlag& stop,
                          int timeoutMs);

// Sends every byte of data. False on an error, a closed peer or stop.
bool SendAll(NativeSocket socket, const CWaitableFlag& stop, const std::string& data);

// Reads one request: the head up to the blank line and then Content-Length bytes of body. Answers
// "Expect: 100-continue" before reading the body. headLength receives the size of the head with
// its blank line. False when the peer closes first, the head or body is too large, or on stop.
bool ReadRequestBytes(NativeSocket socket, const CWaitableFlag& stop, std::string& raw,
                      std::size_t& headLength);

// Reads and drops whatever the peer sends until it closes the connection or stop is set.
void DrainUntilClosed(NativeSocket socket, const CWaitableFlag& stop);

// The value of the first header line "name: value" in head, case-insensitive, without surrounding
// blanks; empty when there is none.
std::string FindHeader(const std::string& head, const std::string& name);
