#include <cerrno>

#include "SocketCalls.h"
#include "UdpSocket.h"

CUDP::~CUDP() {
  if (IsOpen()) CloseSocket(m_socket);
}

bool CUDP::Create(unsigned short localPort) {
  if (IsOpen()) return false;
  const NativeSocket fd = OpenSocket(AF_INET, SOCK_DGRAM, 0);
  if (fd == kNoSocket) return false;
  // No SO_REUSEADDR: a second copy of the program must fail here rather than share the answers.
  const sockaddr_in local = AnyLocalIpv4Address(localPort);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    CloseSocket(fd);
    return false;
  }
  // Every send would otherwise block for seconds once the requests waiting for address
  // resolution fill the default buffer (net.core.wmem_max caps it); a failure leaves the default.
  const int sendBuffer = kSearchSendBufferBytes;
  setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
  m_socket = fd;
  return true;
}

int CUDP::SendTo(const void* data, std::size_t len, unsigned short port,
                 const std::string& address) {
  if (!IsOpen()) return -1;
  sockaddr_in target;
  if (!ParseIpv4Address(address, port, target)) return -1;
  ssize_t sent;
  do {
    sent =
        sendto(m_socket, data, len, 0, reinterpret_cast<const sockaddr*>(&target), sizeof target);
  } while (sent < 0 && errno == EINTR);
  return sent < 0 ? -1 : static_cast<int>(sent);
}

int CUDP::ReceiveFrom(void* buffer, std::size_t len, std::string& senderAddress,
                      unsigned short& senderPort) {
  if (!IsOpen()) return -1;
  sockaddr_in sender{};
  iovec chunk{buffer, len};
  msghdr message{};
  message.msg_name = &sender;
  message.msg_namelen = sizeof sender;
  message.msg_iov = &chunk;
  message.msg_iovlen = 1;
  ssize_t received;
  do {
    received = recvmsg(m_socket, &message, MSG_DONTWAIT);
  } while (received < 0 && errno == EINTR);
  // A datagram that did not fit is gone; like the blocking socket layer, report it as a failure.
  if (received < 0 || (message.msg_flags & MSG_TRUNC) != 0) return -1;
  if (sender.sin_family != AF_INET) return -1;
  char text[INET_ADDRSTRLEN] = {};
  if (inet_ntop(AF_INET, &sender.sin_addr, text, sizeof text) == nullptr) return -1;
  senderAddress = text;
  senderPort = ntohs(sender.sin_port);
  return static_cast<int>(received);
}

bool CUDP::HasPendingDatagram() const {
  if (!IsOpen()) return false;
  char first = 0;
  ssize_t peeked;
  do {
    peeked = recv(m_socket, &first, sizeof first, MSG_PEEK | MSG_DONTWAIT | MSG_TRUNC);
  } while (peeked < 0 && errno == EINTR);
  return peeked >= 0;
}
