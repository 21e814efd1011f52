/*
 * Imitates a host with one thread answering UDP requests and a web server beside it. The thread
 * starts only if both sockets came up, and the destructor ends it through a stop flag.
 */
#include "LoopbackTarvoloHost.h"

#include <ws2tcpip.h>

namespace {

constexpr unsigned short kNodeStatusPort = 137;
constexpr unsigned short kWebPort = 80;
// How often the serving thread looks at the stop flag.
constexpr long kPollMicroseconds = 50 * 1000;

SOCKET BoundUdpSocket(const std::string& address, unsigned short port) {
  const SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
  if (s == INVALID_SOCKET) return s;
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(port);
  inet_pton(AF_INET, address.c_str(), &local.sin_addr);
  if (bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    closesocket(s);
    return INVALID_SOCKET;
  }
  return s;
}

}  // namespace

CLoopbackTarvoloHost::CLoopbackTarvoloHost(const std::string& address)
    : m_udp(BoundUdpSocket(address, kNodeStatusPort)),
      m_web({{"/tarvolo/version.txt", CLoopbackWebServer::Ok("1.0")}}, address, kWebPort) {
  if (Started()) m_thread = std::thread(&CLoopbackTarvoloHost::Serve, this);
}

CLoopbackTarvoloHost::~CLoopbackTarvoloHost() {
  // The flag comes first, or join would not return; the socket is closed last because Serve uses
  // it until then.
  m_bStopping = true;
  if (m_thread.joinable()) m_thread.join();
  if (m_udp != INVALID_SOCKET) closesocket(m_udp);
}

void CLoopbackTarvoloHost::Serve() {
  while (!m_bStopping) {
    // select overwrites the set, so it is rebuilt each round.
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(m_udp, &readable);
    timeval timeout{0, kPollMicroseconds};
    if (select(0, &readable, nullptr, nullptr, &timeout) > 0) AnswerNodeStatus();
  }
}

void CLoopbackTarvoloHost::AnswerNodeStatus() {
  char request[512];
  sockaddr_in sender{};
  int senderLength = sizeof sender;
  const int length = recvfrom(m_udp, request, sizeof request, 0,
                              reinterpret_cast<sockaddr*>(&sender), &senderLength);
  // Covers errors and empty datagrams; Winsock also reports a request over 512 bytes as an error,
  // so it gets no answer.
  if (length <= 0) return;
  // The search looks only at who answered, not at what.
  static const char kAnswer[] = "node status";
  // sizeof counts the terminating null, so 12 bytes are sent.
  sendto(m_udp, kAnswer, sizeof kAnswer, 0, reinterpret_cast<const sockaddr*>(&sender),
         senderLength);
}
