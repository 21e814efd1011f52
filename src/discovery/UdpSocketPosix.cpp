#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "UdpSocket.h"

CUDP::~CUDP() {
  if (IsOpen()) close(m_socket);
}

bool CUDP::Create(unsigned short localPort) {
  if (IsOpen()) return false;
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // No SO_REUSEADDR: a second copy of the program must fail here rather than share the answers.
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  local.sin_port = htons(localPort);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    close(fd);
    return false;
  }
  m_socket = fd;
  return true;
}

int CUDP::SendTo(const void* data, std::size_t len, unsigned short port,
                 const std::string& address) {
  if (!IsOpen()) return -1;
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(port);
  if (inet_pton(AF_INET, address.c_str(), &target.sin_addr) != 1) return -1;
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
