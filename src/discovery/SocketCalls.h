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

#include "NativeSocket.h"

// A new socket that no child process inherits; kNoSocket on failure.
NativeSocket OpenSocket(int family, int type, int protocol);
// Closes it; 0 on success, as the platform's close says.
int CloseSocket(NativeSocket socket);
// Ends both directions at once: whoever waits on the socket wakes.
void ShutdownSocket(NativeSocket socket);
