#include <netinet/tcp.h>
#include <unistd.h>

#include "SocketCalls.h"

NativeSocket OpenSocket(int family, int type, int protocol) {
  // Set at creation, so a concurrent fork and exec cannot inherit it.
  const int fd = ::socket(family, type | SOCK_CLOEXEC, protocol);
  return fd < 0 ? kNoSocket : fd;
}

int CloseSocket(NativeSocket socket) {
  return ::close(socket);
}

void ShutdownSocket(NativeSocket socket) {
  ::shutdown(socket, SHUT_RDWR);
}

bool LinkLostWhatWasSent(NativeSocket socket) {
  tcp_info info{};
  socklen_t size = sizeof info;
  if (::getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &size) != 0) return false;
  return info.tcpi_total_retrans > 0 || info.tcpi_unacked > 0;
}
