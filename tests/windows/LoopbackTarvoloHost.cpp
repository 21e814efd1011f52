#include "LoopbackTarvoloHost.h"

#include <ws2tcpip.h>

namespace {

constexpr unsigned short kNodeStatusPort = 137;
constexpr unsigned short kWebPort = 80;
// How often the serving thread looks at the stop flag.
constexpr long kPollMicroseconds = 50 * 1000;

SOCKET BoundSocket(const std::string& address, unsigned short port, int type) {
  const SOCKET s = socket(AF_INET, type, 0);
  if (s == INVALID_SOCKET) return s;
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(port);
  inet_pton(AF_INET, address.c_str(), &local.sin_addr);
  if (bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
      (type == SOCK_STREAM && listen(s, 8) != 0)) {
    closesocket(s);
    return INVALID_SOCKET;
  }
  return s;
}

}  // namespace

CLoopbackTarvoloHost::CLoopbackTarvoloHost(const std::string& address)
    : m_udp(BoundSocket(address, kNodeStatusPort, SOCK_DGRAM)),
      m_listener(BoundSocket(address, kWebPort, SOCK_STREAM)) {
  if (Started()) m_thread = std::thread(&CLoopbackTarvoloHost::Serve, this);
}

CLoopbackTarvoloHost::~CLoopbackTarvoloHost() {
  m_bStopping = true;
  if (m_thread.joinable()) m_thread.join();
  if (m_udp != INVALID_SOCKET) closesocket(m_udp);
  if (m_listener != INVALID_SOCKET) closesocket(m_listener);
}

void CLoopbackTarvoloHost::Serve() {
  while (!m_bStopping) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(m_udp, &readable);
    FD_SET(m_listener, &readable);
    timeval timeout{0, kPollMicroseconds};
    if (select(0, &readable, nullptr, nullptr, &timeout) <= 0) continue;
    if (FD_ISSET(m_udp, &readable)) AnswerNodeStatus();
    if (FD_ISSET(m_listener, &readable)) AnswerWebRequest();
  }
}

void CLoopbackTarvoloHost::AnswerNodeStatus() {
  char request[512];
  sockaddr_in sender{};
  int senderLength = sizeof sender;
  const int length = recvfrom(m_udp, request, sizeof request, 0,
                              reinterpret_cast<sockaddr*>(&sender), &senderLength);
  if (length <= 0) return;
  // The search looks only at who answered, not at what.
  static const char kAnswer[] = "node status";
  sendto(m_udp, kAnswer, sizeof kAnswer, 0, reinterpret_cast<const sockaddr*>(&sender),
         senderLength);
}

void CLoopbackTarvoloHost::AnswerWebRequest() {
  const SOCKET client = accept(m_listener, nullptr, nullptr);
  if (client == INVALID_SOCKET) return;
  std::string request;
  char buffer[1024];
  // The request's head, then one answer for every path: the version file.
  while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16 * 1024) {
    const int received = recv(client, buffer, sizeof buffer, 0);
    if (received <= 0) break;
    request.append(buffer, static_cast<std::size_t>(received));
  }
  static const char kResponse[] =
      "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 3\r\n\r\n1.0";
  send(client, kResponse, sizeof kResponse - 1, 0);
  shutdown(client, SD_SEND);
  closesocket(client);
}
