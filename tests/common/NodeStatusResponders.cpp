#include "NodeStatusResponders.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace {

// A node-status response naming one workstation, as a Windows host would send it.
std::string NodeStatusResponse() {
  std::string reply("\x00\x00\x84\x00\x00\x00\x00\x01\x00\x00\x00\x00", 12);
  reply += '\x20';
  reply += "CKAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
  reply += std::string("\x00\x00\x21\x00\x01\x00\x00\x00\x00", 9);
  const std::string names =
      std::string("\x01", 1) + "TESTHOST       " + std::string("\x00\x04\x00", 3);
  const std::string statistics(46, '\0');
  const std::size_t length = names.size() + statistics.size();
  reply += static_cast<char>(length >> 8);
  reply += static_cast<char>(length & 0xff);
  return reply + names + statistics;
}

}  // namespace

CNodeStatusResponders::~CNodeStatusResponders() {
  if (m_thread.joinable()) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(m_stopFd, &one, sizeof one);
    m_thread.join();
  }
  for (const Responder& responder : m_responders) close(responder.fd);
  if (m_stopFd >= 0) close(m_stopFd);
}

bool CNodeStatusResponders::Add(const std::string& address, EAnswer answer) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(137);
  if (inet_pton(AF_INET, address.c_str(), &local.sin_addr) != 1 ||
      bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    close(fd);
    return false;
  }
  m_responders.push_back({address, answer, fd});
  return true;
}

bool CNodeStatusResponders::Start() {
  m_stopFd = eventfd(0, EFD_CLOEXEC);
  if (m_stopFd < 0) return false;
  m_thread = std::thread(&CNodeStatusResponders::Serve, this);
  return true;
}

int CNodeStatusResponders::RequestsTo(const std::string& address) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  const auto it = m_requests.find(address);
  return it == m_requests.end() ? 0 : it->second;
}

void CNodeStatusResponders::Serve() {
  std::vector<pollfd> watched{{m_stopFd, POLLIN, 0}};
  for (const Responder& responder : m_responders) watched.push_back({responder.fd, POLLIN, 0});
  for (;;) {
    if (poll(watched.data(), watched.size(), -1) < 0) continue;
    if (watched[0].revents != 0) return;
    for (std::size_t i = 1; i < watched.size(); ++i) {
      if (watched[i].revents != 0) Answer(m_responders[i - 1]);
    }
  }
}

void CNodeStatusResponders::Answer(const Responder& responder) {
  char request[1024];
  sockaddr_in asker{};
  socklen_t askerLength = sizeof asker;
  const ssize_t got = recvfrom(responder.fd, request, sizeof request, 0,
                               reinterpret_cast<sockaddr*>(&asker), &askerLength);
  if (got < 0) return;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_requests[responder.address];
  }
  std::string reply;
  int copies = 1;
  switch (responder.answer) {
    case EAnswer::kNodeStatus:
      reply = NodeStatusResponse();
      break;
    case EAnswer::kGarbage:
      reply = "HELLO?";
      break;
    case EAnswer::kOversized:
      reply.assign(600, '\x5a');
      break;
    case EAnswer::kTwice:
      reply = NodeStatusResponse();
      copies = 2;
      break;
    case EAnswer::kFlood:
      reply = NodeStatusResponse();
      copies = 2000;
      break;
    case EAnswer::kSilent:
      return;
  }
  for (int i = 0; i < copies; ++i) {
    sendto(responder.fd, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&asker),
           askerLength);
  }
}
