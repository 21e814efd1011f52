#include "HttpTestServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>

#include "HttpTestSocketIo.h"

namespace {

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

std::string CompleteReply(int status, const std::string& extraHeaders, const std::string& body) {
  return StatusLine(status) + extraHeaders +
         "Content-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

// Serves the chunks until the client goes away or the server stops.
void SendEndlessBody(int fd, int stopFd, const CHttpTestServer::Behaviour& behaviour) {
  if (!SendAll(fd, stopFd,
               StatusLine(200) + "Content-Type: text/plain\r\nConnection: close\r\n\r\n"))
    return;
  const std::string chunk(behaviour.chunkBytes, 'x');
  const int pauseMs = static_cast<int>(behaviour.interval.count());
  for (;;) {
    if (!SendAll(fd, stopFd, chunk)) return;
    // Paces the stream; readable here means the client closed or the server stops.
    if (WaitForSocket(fd, POLLIN, stopFd, pauseMs) != EWaitResult::kTimedOut) return;
  }
}

void Reply(int fd, int stopFd, const CHttpTestServer::Behaviour& behaviour) {
  using Kind = CHttpTestServer::Behaviour::Kind;
  switch (behaviour.kind) {
    // After a complete reply the client closes first, so the TIME_WAIT is on its side, where
    // the kernel sees it when picking the next port; a redirect loop makes thousands of
    // connections a second.
    case Kind::kStatus:
      if (behaviour.thinkTime.count() > 0 &&
          WaitForSocket(-1, 0, stopFd, static_cast<int>(behaviour.thinkTime.count())) !=
              EWaitResult::kTimedOut)
        return;
      if (SendAll(fd, stopFd, CompleteReply(behaviour.status, "", behaviour.body)))
        DrainUntilClosed(fd, stopFd);
      return;
    case Kind::kRedirect:
      if (SendAll(fd, stopFd,
                  CompleteReply(behaviour.status, "Location: " + behaviour.location + "\r\n", "")))
        DrainUntilClosed(fd, stopFd);
      return;
    case Kind::kStall:
      if (SendAll(fd, stopFd,
                  StatusLine(behaviour.status) + "Content-Type: text/plain\r\nContent-Length: " +
                      std::to_string(behaviour.body.size() + 1000000) + "\r\n\r\n" +
                      behaviour.body))
        DrainUntilClosed(fd, stopFd);
      return;
    case Kind::kSilence:
      DrainUntilClosed(fd, stopFd);
      return;
    case Kind::kEndless:
      SendEndlessBody(fd, stopFd, behaviour);
      return;
    case Kind::kGarbage:
      SendAll(fd, stopFd, behaviour.body);
      return;
  }
}

std::string LocalAddressOf(int fd) {
  sockaddr_in local{};
  socklen_t length = sizeof local;
  char text[INET_ADDRSTRLEN] = "";
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0)
    inet_ntop(AF_INET, &local.sin_addr, text, sizeof text);
  return text;
}

CHttpTestServer::Request ParseRequest(std::string raw, std::size_t headLength) {
  CHttpTestServer::Request request;
  const std::size_t lineEnd = raw.find("\r\n");
  request.requestLine = raw.substr(0, lineEnd);
  const std::size_t firstSpace = request.requestLine.find(' ');
  const std::size_t lastSpace = request.requestLine.rfind(' ');
  if (firstSpace != std::string::npos && lastSpace > firstSpace) {
    request.method = request.requestLine.substr(0, firstSpace);
    request.target = request.requestLine.substr(firstSpace + 1, lastSpace - firstSpace - 1);
    request.version = request.requestLine.substr(lastSpace + 1);
  }
  request.body = raw.substr(headLength);
  request.raw = std::move(raw);
  return request;
}

// Connections of one server: owned by the accepting thread, which joins them.
struct CConnection {
  std::thread thread;
  std::atomic<bool> finished{false};
};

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

std::string CHttpTestServer::Request::Header(const std::string& name) const {
  return FindHeader(raw.substr(0, raw.size() - body.size()), name);
}

CHttpTestServer::CHttpTestServer() = default;

CHttpTestServer::~CHttpTestServer() {
  Stop();
}

bool CHttpTestServer::Start(const std::string& address, unsigned short port) {
  if (m_listenFd >= 0 || m_stopFd >= 0) return false;
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(port);
  if (inet_pton(AF_INET, address.c_str(), &local.sin_addr) != 1) return false;
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const int on = 1;
  socklen_t length = sizeof local;
  if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
      bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 || listen(fd, 128) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
    close(fd);
    return false;
  }
  m_stopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (m_stopFd < 0) {
    close(fd);
    return false;
  }
  m_listenFd = fd;
  m_address = address;
  m_port = ntohs(local.sin_port);
  m_acceptThread = std::thread(&CHttpTestServer::AcceptLoop, this);
  return true;
}

void CHttpTestServer::Stop() {
  if (m_stopFd < 0) return;
  const std::uint64_t one = 1;
  if (write(m_stopFd, &one, sizeof one) < 0) {
    // An eventfd write only fails on overflow, which a single write cannot cause.
  }
  if (m_acceptThread.joinable()) m_acceptThread.join();
  close(m_listenFd);
  close(m_stopFd);
  m_listenFd = -1;
  m_stopFd = -1;
}

std::string CHttpTestServer::Url(const std::string& path) const {
  const std::string port = m_port == 80 ? "" : ":" + std::to_string(m_port);
  return "http://" + m_address + port + path;
}

void CHttpTestServer::AcceptLoop() {
  std::list<std::unique_ptr<CConnection>> connections;
  while (WaitForSocket(m_listenFd, POLLIN, m_stopFd, -1) == EWaitResult::kReady) {
    const int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    JoinFinished(connections);
    if (connections.size() >= kMaxConnections) {
      close(fd);
      continue;
    }
    auto connection = std::make_unique<CConnection>();
    CConnection* raw = connection.get();
    raw->thread = std::thread([this, fd, raw] {
      ServeConnection(fd);
      raw->finished.store(true);
    });
    connections.push_back(std::move(connection));
  }
  for (auto& connection : connections) connection->thread.join();
}

void CHttpTestServer::ServeConnection(int fd) {
  std::string raw;
  std::size_t headLength = 0;
  if (ReadRequestBytes(fd, m_stopFd, raw, headLength)) {
    Request request = ParseRequest(std::move(raw), headLength);
    request.localAddress = LocalAddressOf(fd);
    const Behaviour behaviour = BehaviourFor(request.target);
    Record(std::move(request));
    Reply(fd, m_stopFd, behaviour);
    shutdown(fd, SHUT_WR);
  }
  close(fd);
}

void CHttpTestServer::SetBehaviour(const std::string& path, Behaviour behaviour) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_behaviours[path] = std::move(behaviour);
}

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

std::vector<CHttpTestServer::Request> CHttpTestServer::Requests() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_requests;
}

std::size_t CHttpTestServer::RequestCount() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_requestCount;
}

bool CHttpTestServer::WaitForRequests(std::size_t count, std::chrono::milliseconds limit) const {
  std::unique_lock<std::mutex> lock(m_lock);
  return m_requestArrived.wait_for(lock, limit, [&] { return m_requestCount >= count; });
}
