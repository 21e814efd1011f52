#pragma once

#include <cstddef>
#include <string>

// Blocking socket steps of the test HTTP server. Each one gives up as soon as stopFd becomes
// readable, so a server can always be stopped whatever its clients do.

enum class EWaitResult { kReady, kStopped, kTimedOut, kFailed };

// Waits until fd is ready for events (fd -1: only the stop signal counts), the stop signal comes,
// or timeoutMs passes (negative: no limit).
EWaitResult WaitForSocket(int fd, short events, int stopFd, int timeoutMs);

// Sends every byte of data. False on an error, a closed peer or the stop signal.
bool SendAll(int fd, int stopFd, const std::string& data);

// Reads one request: the head up to the blank line and then Content-Length bytes of body. Answers
// "Expect: 100-continue" before reading the body. headLength receives the size of the head with
// its blank line. False when the peer closes first, the head or body is too large, or on stop.
bool ReadRequestBytes(int fd, int stopFd, std::string& raw, std::size_t& headLength);

// Reads and drops whatever the peer sends until it closes the connection or the stop signal comes.
void DrainUntilClosed(int fd, int stopFd);

// The value of the first header line "name: value" in head, case-insensitive, without surrounding
// blanks; empty when there is none.
std::string FindHeader(const std::string& head, const std::string& name);
