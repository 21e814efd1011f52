/*
 * Opens the listening and datagram sockets of the test servers with calls common to both
 * platforms, leaving the rest to MakeNonBlocking and AllowQuickRebind. When a step fails, the
 * socket opened so far is closed, so the caller has nothing to release.
 */
#include "TestSockets.h"

namespace {

constexpr int kListenBacklog = 128;

NativeSocket Failed(NativeSocket socket) {
  if (socket != kNoSocket) CloseSocket(socket);
  return kNoSocket;
}

}  // namespace

NativeSocket ListenOn(const std::string& address, unsigned short& port) {
  sockaddr_in local{};
  if (!ParseIpv4Address(address, port, local)) return kNoSocket;
  const NativeSocket listener = OpenSocket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  socklen_t length = sizeof local;
  if (listener == kNoSocket || !AllowQuickRebind(listener) ||
      bind(listener, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
      listen(listener, kListenBacklog) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
    return Failed(listener);
  }
  // When port came in as 0, getsockname has put the port the system chose into local.
  port = ntohs(local.sin_port);
  return listener;
}

NativeSocket BindDatagramSocket(const std::string& address, unsigned short port) {
  sockaddr_in local{};
  if (!ParseIpv4Address(address, port, local)) return kNoSocket;
  const NativeSocket socket = OpenSocket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  // ReceiveDatagram on Windows passes no non-blocking flag of its own and relies on this setting.
  if (socket == kNoSocket || !MakeNonBlocking(socket) ||
      bind(socket, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    return Failed(socket);
  }
  return socket;
}
