/*
 * Plays hosts that receive node-status requests over UDP and react each in a chosen way. Add binds
 * one socket per address, then Start runs one thread that waits on all of them and answers. That
 * thread reads m_responders without a lock, so every Add must come before Start; the request
 * counts are shared under m_mutex.
 */
#include "NodeStatusResponders.h"

namespace {

constexpr unsigned short kNodeStatusPort = 137;

// A node-status response naming one workstation, as a Windows host would send it.
std::string NodeStatusResponse() {
  // The length is given because the text starts with a zero byte, at which a plain C string would
  // end.
  std::string reply("\x00\x00\x84\x00\x00\x00\x00\x01\x00\x00\x00\x00", 12);
  reply += '\x20';
  reply += "CKAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
  reply += std::string("\x00\x00\x21\x00\x01\x00\x00\x00\x00", 9);
  const std::string names =
      std::string("\x01", 1) + "TESTHOST       " + std::string("\x00\x04\x00", 3);
  const std::string statistics(46, '\0');
  // The names take 1 + 15 + 3 = 19 bytes and the statistics 46, so the length is 65, sent high
  // byte first.
  const std::size_t length = names.size() + statistics.size();
  reply += static_cast<char>(length >> 8);
  reply += static_cast<char>(length & 0xff);
  return reply + names + statistics;
}

}  // namespace

CNodeStatusResponders::~CNodeStatusResponders() {
  // The thread is joined before the sockets are closed, since it waits on them.
  if (m_thread.joinable()) {
    m_stop->Set();
    m_thread.join();
  }
  for (const Responder& responder : m_responders) CloseSocket(responder.socket);
}

bool CNodeStatusResponders::Add(const std::string& address, EAnswer answer) {
  const NativeSocket socket = BindDatagramSocket(address, kNodeStatusPort);
  if (socket == kNoSocket) return false;
  m_responders.push_back({address, answer, socket});
  return true;
}

bool CNodeStatusResponders::Start() {
  if (m_stop) return false;
  m_stop = std::make_unique<CWaitableFlag>();
  if (!m_stop->Valid()) return false;
  m_thread = std::thread(&CNodeStatusResponders::Serve, this);
  return true;
}

int CNodeStatusResponders::RequestsTo(const std::string& address) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  const auto it = m_requests.find(address);
  return it == m_requests.end() ? 0 : it->second;
}

void CNodeStatusResponders::Serve() {
  std::vector<SWatch> watched{{m_stop->Handle(), EWaitFor::kReadable}};
  for (const Responder& responder : m_responders)
    watched.push_back({responder.socket, EWaitFor::kReadable});
  for (;;) {
    const int ready = WaitForAny(watched, -1);
    if (ready == 0 || ready == kWaitFailed) return;
    // Every socket with a request waiting is answered, in the order added.
    for (const Responder& responder : m_responders) Answer(responder);
  }
}

void CNodeStatusResponders::Answer(const Responder& responder) {
  char request[1024];
  sockaddr_in asker{};
  // Serve calls this for every socket once any is ready, so having nothing to receive is normal.
  if (ReceiveDatagram(responder.socket, request, sizeof request, asker) < 0) return;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Counted before the reply goes out, so whoever has the reply finds its request counted;
    // silent responders count too.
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
  // One thread serves all sockets, so a flood delays the other answers and the stop until it is
  // sent.
  for (int i = 0; i < copies; ++i) SendDatagram(responder.socket, reply, asker);
}
