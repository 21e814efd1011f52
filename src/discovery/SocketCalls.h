#pragma once

// The few socket calls whose form differs between the platform's socket layers. The headers of
// that layer (sockaddr_in, inet_pton, sendto, ...) come with this one.
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include <string>

#include "NativeSocket.h"

// A new socket that no child process inherits; kNoSocket on failure.
NativeSocket OpenSocket(int family, int type, int protocol);
// Closes it; 0 on success, as the platform's close says.
int CloseSocket(NativeSocket socket);
// Ends both directions at once: whoever waits on the socket wakes.
void ShutdownSocket(NativeSocket socket);
// True when the link lost something the TCP socket sent: it had to send a segment again, or still
// waits for one to be acknowledged (a peer's kernel acknowledges what arrives whether or not its
// program reads it). False where the platform cannot tell.
bool LinkLostWhatWasSent(NativeSocket socket);

// port on every local address.
inline sockaddr_in AnyLocalIpv4Address(unsigned short port) {
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  local.sin_port = htons(port);
  return local;
}

// address:port; false when address is not a dotted-decimal IPv4 address.
inline bool ParseIpv4Address(const std::string& address, unsigned short port, sockaddr_in& out) {
  out = sockaddr_in{};
  out.sin_family = AF_INET;
  out.sin_port = htons(port);
  return inet_pton(AF_INET, address.c_str(), &out.sin_addr) == 1;
}
