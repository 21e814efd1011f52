#pragma once

#include <string>
#include <vector>

// Moves the process into a fresh network namespace with only loopback up, so that its sockets
// cannot reach the machine's networks or collide with other test processes. Call it before any
// thread is started (threads started later inherit the namespace). False when that failed
// (it needs root).
bool EnterOwnNetworkNamespace();

// True when EnterOwnNetworkNamespace has succeeded in this process.
bool InOwnNetworkNamespace();

// Brings the loopback interface of the current network namespace up or down. Only for a
// namespace of one's own. False when that failed.
bool SetLoopbackUp(bool up);

// Runs `ip` with args (found on PATH) and waits for it; true when it succeeded. Only for
// namespaces the test made itself.
bool RunIp(const std::vector<std::string>& args);
