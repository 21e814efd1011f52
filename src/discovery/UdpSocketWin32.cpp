// CUDP over Winsock. The socket is non-blocking from the start, so that a receive never waits
// whichever way the owner is told of pending datagrams (WSAAsyncSelect makes it so as well).
#include "SocketCalls.h"
// After the socket headers, whose types it uses.
#include <mswsock.h>

#include "UdpSocket.h"

namespace {

// How long a send waits for room in a full buffer: requests waiting for address resolution leave
// it within about three seconds.
constexpr long kLongestFullBufferWaitSeconds = 4;

SOCKET AsSocket(NativeSocket socket) {
  return static_cast<SOCKET>(socket);
}

// An ICMP "port unreachable" for an earlier send would otherwise fail the next receive with
// WSAECONNRESET: the sweep sends to every address, and most have no NetBIOS service.
void IgnorePortUnreachable(SOCKET socket) {
  BOOL report = FALSE;
  DWORD returned = 0;
  ::WSAIoctl(socket, SIO_UDP_CONNRESET, &report, sizeof report, nullptr, 0, &returned, nullptr,
             nullptr);
}

}  // namespace

CUDP::~CUDP() {
  if (IsOpen()) CloseSocket(m_socket);
}

bool CUDP::Create(unsigned short localPort) {
  if (IsOpen()) return false;
  const NativeSocket created = OpenSocket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (created == kNoSocket) return false;
  const SOCKET socket = AsSocket(created);
  // Exclusive: no other socket may take the port's datagrams, not even one that asks to share.
  BOOL exclusive = TRUE;
  ::setsockopt(socket, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive),
               sizeof exclusive);
  u_long nonBlocking = 1;
  const sockaddr_in local = AnyLocalIpv4Address(localPort);
  if (::ioctlsocket(socket, FIONBIO, &nonBlocking) != 0 ||
      ::bind(socket, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    CloseSocket(created);
    return false;
  }
  IgnorePortUnreachable(socket);
  // As on other systems: room for the requests waiting for address resolution.
  const int sendBuffer = kSearchSendBufferBytes;
  ::setsockopt(socket, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&sendBuffer),
               sizeof sendBuffer);
  m_socket = created;
  return true;
}

int CUDP::SendTo(const void* data, std::size_t len, unsigned short port,
                 const std::string& address) {
  if (!IsOpen()) return -1;
  sockaddr_in target;
  if (!ParseIpv4Address(address, port, target)) return -1;
  const auto send = [&] {
    return ::sendto(AsSocket(m_socket), static_cast<const char*>(data), static_cast<int>(len), 0,
                    reinterpret_cast<const sockaddr*>(&target), sizeof target);
  };
  int sent = send();
  // The socket does not block: a full buffer is waited for as a blocking socket waits for it,
  // long enough for the requests waiting for address resolution to go or be dropped.
  if (sent == SOCKET_ERROR && ::WSAGetLastError() == WSAEWOULDBLOCK) {
    fd_set writable;
    FD_ZERO(&writable);
    FD_SET(AsSocket(m_socket), &writable);
    timeval wait{kLongestFullBufferWaitSeconds, 0};
    if (::select(0, nullptr, &writable, nullptr, &wait) == 1) sent = send();
  }
  return sent == SOCKET_ERROR ? -1 : sent;
}

int CUDP::ReceiveFrom(void* buffer, std::size_t len, std::string& senderAddress,
                      unsigned short& senderPort) {
  if (!IsOpen()) return -1;
  sockaddr_in sender{};
  int senderLength = sizeof sender;
  // A datagram longer than len fails with WSAEMSGSIZE, and the rest of it is gone.
  const int received =
      ::recvfrom(AsSocket(m_socket), static_cast<char*>(buffer), static_cast<int>(len), 0,
                 reinterpret_cast<sockaddr*>(&sender), &senderLength);
  if (received == SOCKET_ERROR || sender.sin_family != AF_INET) return -1;
  char text[INET_ADDRSTRLEN] = {};
  if (::inet_ntop(AF_INET, &sender.sin_addr, text, sizeof text) == nullptr) return -1;
  senderAddress = text;
  senderPort = ntohs(sender.sin_port);
  return received;
}

bool CUDP::HasPendingDatagram() const {
  u_long pending = 0;
  // FIONREAD counts the bytes of the first datagram; an empty one counts as none and waits for
  // the next notification.
  return IsOpen() && ::ioctlsocket(AsSocket(m_socket), FIONREAD, &pending) == 0 && pending > 0;
}
