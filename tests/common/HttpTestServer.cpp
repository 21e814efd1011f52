/*
 * Runs a small HTTP server for tests. An accepting thread gives each connection a thread of its
 * own, which reads one request, picks the behaviour set for its target, records the request,
 * replies and closes. The test's thread and the connection threads share the behaviours and the
 * request log under m_lock. The waits of the server's threads also watch the stop flag, so setting
 * it lets them all end and be joined.
 */
#include "HttpTestServer.h"

#include <atomic>
#include <list>
#include <memory>

#include "HangGuard.h"
#include "HttpTestSocketIo.h"

namespace {

// Limits the memory a redirect loop can fill with requests; counting goes on beyond it.
constexpr std::size_t kMaxRecordedRequests = 10000;
constexpr std::size_t kMaxConnections = 256;

std::string ReasonPhrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 307:
      return "Temporary Redirect";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    default:
      return "Status";
  }
}

std::string StatusLine(int status) {
  return "HTTP/1.1 " + std::to_string(status) + " " + ReasonPhrase(status) + "\r\n";
}

// extraHeaders is pasted in between header lines, so it must be empty or end in \r\n. A body of
// "not found" is announced as 9 bytes.
std::string CompleteReply(int status, const std::string& extraHeaders, const std::string& body) {
  return StatusLine(status) + extraHeaders +
         "Content-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

// Serves the chunks until the client goes away or the server stops.
void SendEndlessBody(NativeSocket connection, const CWaitableFlag& stop,
                     const CHttpTestServer::Behaviour& behaviour) {
  // With no Content-Length the body runs until the connection closes, so the client cannot tell
  // that it has had everything.
  if (!SendAll(connection, stop,
               StatusLine(200) + "Content-Type: text/plain\r\nConnection: close\r\n\r\n"))
    return;
  const std::string chunk(behaviour.chunkBytes, 'x');
  const int pauseMs = static_cast<int>(behaviour.interval.count());
  for (;;) {
    if (!SendAll(connection, stop, chunk)) return;
    // Paces the stream; readable here means the client closed or the server stops.
    if (WaitForSocket(connection, EWaitFor::kReadable, stop, pauseMs) != EWaitResult::kTimedOut)
      return;
  }
}

// Hold and Ended come in pairs: Ended is called even when the answer could not be sent, and only
// after the drain when it could. outcome says how the hold ended, not whether the reply arrived.
void AnswerAtGate(NativeSocket connection, const CWaitableFlag& stop,
                  const CHttpTestServer::Behaviour& behaviour) {
  const CRequestGate::EHeld outcome = behaviour.gate->Hold(connection, stop);
  if (outcome == CRequestGate::EHeld::kAnswer &&
      SendAll(connection, stop, CompleteReply(behaviour.status, "", behaviour.body)))
    DrainUntilClosed(connection, stop);
  behaviour.gate->Ended(outcome);
}

void Reply(NativeSocket connection, const CWaitableFlag& stop,
           const CHttpTestServer::Behaviour& behaviour) {
  using Kind = CHttpTestServer::Behaviour::Kind;
  switch (behaviour.kind) {
    // After a complete reply the client closes first, so the TIME_WAIT is on its side, where
    // the kernel sees it when picking the next port; a redirect loop makes thousands of
    // connections a second.
    case Kind::kStatus:
      // With kNoSocket only the stop flag can cut this wait short. Running out of time is
      // therefore the normal course, and a stop or a failed wait drops the reply; a client that
      // leaves meanwhile goes unnoticed here.
      if (behaviour.thinkTime.count() > 0 &&
          WaitForSocket(kNoSocket, EWaitFor::kReadable, stop,
                        static_cast<int>(behaviour.thinkTime.count())) != EWaitResult::kTimedOut)
        return;
      if (SendAll(connection, stop, CompleteReply(behaviour.status, "", behaviour.body)))
        DrainUntilClosed(connection, stop);
      return;
    case Kind::kRedirect:
      if (SendAll(connection, stop,
                  CompleteReply(behaviour.status, "Location: " + behaviour.location + "\r\n", "")))
        DrainUntilClosed(connection, stop);
      return;
    case Kind::kStall:
      // Announces a million bytes more than it sends, 1000005 for a body of 5, so the client keeps
      // waiting for the rest.
      if (SendAll(connection, stop,
                  StatusLine(behaviour.status) + "Content-Type: text/plain\r\nContent-Length: " +
                      std::to_string(behaviour.body.size() + 1000000) + "\r\n\r\n" +
                      behaviour.body))
        DrainUntilClosed(connection, stop);
      return;
    case Kind::kSilence:
      DrainUntilClosed(connection, stop);
      return;
    case Kind::kEndless:
      SendEndlessBody(connection, stop, behaviour);
      return;
    case Kind::kGarbage:
      SendAll(connection, stop, behaviour.body);
      return;
    case Kind::kGated:
      AnswerAtGate(connection, stop, behaviour);
      return;
  }
}

CHttpTestServer::Request ParseRequest(std::string raw, std::size_t headLength) {
  CHttpTestServer::Request request;
  const std::size_t lineEnd = raw.find("\r\n");
  request.requestLine = raw.substr(0, lineEnd);
  const std::size_t firstSpace = request.requestLine.find(' ');
  const std::size_t lastSpace = request.requestLine.rfind(' ');
  // The target lies between the first and the last space: "GET /a HTTP/1.1" gives "/a". With fewer
  // than two spaces it stays empty.
  if (firstSpace != std::string::npos && lastSpace > firstSpace)
    request.target = request.requestLine.substr(firstSpace + 1, lastSpace - firstSpace - 1);
  request.body = raw.substr(headLength);
  request.raw = std::move(raw);
  return request;
}

// Connections of one server: owned by the accepting thread, which joins them.
struct CConnection {
  std::thread thread;
  std::atomic<bool> finished{false};
};

// Frees the entries of threads that are done. Without it they would pile up until kMaxConnections
// turned every new client away.
void JoinFinished(std::list<std::unique_ptr<CConnection>>& connections) {
  for (auto it = connections.begin(); it != connections.end();) {
    if ((*it)->finished.load()) {
      (*it)->thread.join();
      it = connections.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace

// Cuts the body off again, so a body text that looks like a header is never found. This needs raw
// and body as ParseRequest left them.
std::string CHttpTestServer::Request::Header(const std::string& name) const {
  return FindHeader(raw.substr(0, raw.size() - body.size()), name);
}

CHttpTestServer::CHttpTestServer() = default;

CHttpTestServer::~CHttpTestServer() {
  Stop();
}

// A non-empty m_stop marks a running server. The members are filled only after every checked step
// has succeeded, so Start may be called again after a failed attempt.
bool CHttpTestServer::Start(const std::string& address, unsigned short port) {
  if (m_stop) return false;
  auto stop = std::make_unique<CWaitableFlag>();
  if (!stop->Valid()) return false;
  const NativeSocket listener = ListenOn(address, port);
  if (listener == kNoSocket) return false;
  m_stop = std::move(stop);
  m_listener = listener;
  m_address = address;
  m_port = port;
  // Started last, because the thread reads m_listener and m_stop without a lock.
  m_acceptThread = std::thread(&CHttpTestServer::AcceptLoop, this);
  return true;
}

void CHttpTestServer::Stop() {
  if (!m_stop) return;
  m_stop->Set();
  // AcceptLoop joins the connection threads before it returns, so from here on no thread of the
  // server uses the listener or the flag.
  if (m_acceptThread.joinable()) m_acceptThread.join();
  CloseSocket(m_listener);
  m_listener = kNoSocket;
  m_stop.reset();
}

std::string CHttpTestServer::Url(const std::string& path) const {
  const std::string port = m_port == 80 ? "" : ":" + std::to_string(m_port);
  return "http://" + m_address + port + path;
}

void CHttpTestServer::AcceptLoop() {
  std::list<std::unique_ptr<CConnection>> connections;
  while (WaitForSocket(m_listener, EWaitFor::kReadable, *m_stop, -1) == EWaitResult::kReady) {
    const NativeSocket accepted = AcceptConnection(m_listener);
    if (accepted == kNoSocket) continue;
    // Done before the limit is checked, so that finished connections do not count against it.
    JoinFinished(connections);
    if (connections.size() >= kMaxConnections) {
      CloseSocket(accepted);
      continue;
    }
    auto connection = std::make_unique<CConnection>();
    // The thread keeps this pointer. Moving the unique_ptr into the list leaves the object in
    // place, and it is destroyed only after the thread is joined.
    CConnection* raw = connection.get();
    raw->thread = std::thread([this, accepted, raw] {
      ServeConnection(accepted);
      raw->finished.store(true);
    });
    connections.push_back(std::move(connection));
  }
  // After a stop these threads fall out of their waits. After a failed wait on the listener they
  // may run on until their clients leave or Stop is called.
  for (auto& connection : connections) connection->thread.join();
}

void CHttpTestServer::ServeConnection(NativeSocket connection) {
  std::string raw;
  std::size_t headLength = 0;
  if (ReadRequestBytes(connection, *m_stop, raw, headLength)) {
    Request request = ParseRequest(std::move(raw), headLength);
    // Chosen before Record, which wakes WaitForRequests: a test that then changes the behaviour no
    // longer affects this request. Record also takes the request away, target included.
    const Behaviour behaviour = BehaviourFor(request.target);
    Record(std::move(request));
    Reply(connection, *m_stop, behaviour);
    ShutdownSending(connection);
  }
  CloseSocket(connection);
}

void CHttpTestServer::SetBehaviour(const std::string& path, Behaviour behaviour) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_behaviours[path] = std::move(behaviour);
}

// Compares the whole target, query included: "/a?x=1" does not match "/a" and falls back to "*".
// The result is a copy made under the lock, so SetBehaviour cannot change it during a reply.
CHttpTestServer::Behaviour CHttpTestServer::BehaviourFor(const std::string& target) const {
  std::lock_guard<std::mutex> lock(m_lock);
  auto found = m_behaviours.find(target);
  if (found == m_behaviours.end()) found = m_behaviours.find("*");
  return found == m_behaviours.end() ? Behaviour() : found->second;
}

void CHttpTestServer::Record(Request request) {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    ++m_requestCount;
    if (m_requests.size() < kMaxRecordedRequests) m_requests.push_back(std::move(request));
  }
  m_requestArrived.notify_all();
}

void CHttpTestServer::ServeStatus(const std::string& path, int status, std::string body,
                                  std::chrono::milliseconds thinkTime) {
  Behaviour behaviour;
  behaviour.kind = Behaviour::Kind::kStatus;
  behaviour.status = status;
  behaviour.body = std::move(body);
  behaviour.thinkTime = thinkTime;
  SetBehaviour(path, std::move(behaviour));
}

void CHttpTestServer::ServeRedirect(const std::string& path, int status, std::string location) {
  Behaviour behaviour;
  behaviour.kind = Behaviour::Kind::kRedirect;
  behaviour.status = status;
  behaviour.location = std::move(location);
  SetBehaviour(path, std::move(behaviour));
}

void CHttpTestServer::ServeRedirectLoop(const std::string& path) {
  ServeRedirect(path, 302, path);
}

void CHttpTestServer::ServeStall(const std::string& path, int status, std::string partialBody) {
  Behaviour behaviour;
  behaviour.kind = Behaviour::Kind::kStall;
  behaviour.status = status;
  behaviour.body = std::move(partialBody);
  SetBehaviour(path, std::move(behaviour));
}

void CHttpTestServer::ServeSilence(const std::string& path) {
  Behaviour behaviour;
  behaviour.kind = Behaviour::Kind::kSilence;
  SetBehaviour(path, std::move(behaviour));
}

void CHttpTestServer::ServeEndlessBody(const std::string& path, std::size_t chunkBytes,
                                       std::chrono::milliseconds interval) {
  Behaviour behaviour;
  behaviour.kind = Behaviour::Kind::kEndless;
  behaviour.chunkBytes = chunkBytes;
  behaviour.interval = interval;
  SetBehaviour(path, std::move(behaviour));
}

void CHttpTestServer::ServeGarbage(const std::string& path, std::string bytes) {
  Behaviour behaviour;
  behaviour.kind = Behaviour::Kind::kGarbage;
  behaviour.body = std::move(bytes);
  SetBehaviour(path, std::move(behaviour));
}

void CHttpTestServer::ServeAtGate(const std::string& path, CRequestGate& gate, int status,
                                  std::string body) {
  Behaviour behaviour;
  behaviour.kind = Behaviour::Kind::kGated;
  behaviour.status = status;
  behaviour.body = std::move(body);
  behaviour.gate = &gate;
  SetBehaviour(path, std::move(behaviour));
}

std::vector<CHttpTestServer::Request> CHttpTestServer::Requests() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_requests;
}

// May exceed the size of Requests(): after 10001 requests this is 10001 while the list holds
// 10000.
std::size_t CHttpTestServer::RequestCount() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_requestCount;
}

// count is the total since the server object was made, not since this call, so requests already
// received count too. With a HangGuard factor of 2 the default limit becomes 120 seconds.
bool CHttpTestServer::WaitForRequests(std::size_t count, std::chrono::milliseconds limit) const {
  std::unique_lock<std::mutex> lock(m_lock);
  return m_requestArrived.wait_for(lock, HangGuard(limit), [&] { return m_requestCount >= count; });
}
