/*
 * Serves canned HTTP responses from one background thread, one connection at a time. The
 * constructor binds and listens before it starts that thread, so clients can connect as soon as it
 * returns; if a step fails, the object stays unstarted and holds no socket. Serve accepts
 * connections and passes each to Answer, which looks the requested path up in the response map.
 * The process must have started Winsock beforehand, or socket() fails.
 */
#include "LoopbackWebServer.h"

#include <ws2tcpip.h>

namespace {
// Enough for the request line of any probe.
constexpr int kRequestBytes = 4096;
}  // namespace

CLoopbackWebServer::CLoopbackWebServer(std::map<std::string, std::string> responses,
                                       const std::string& address, unsigned short port)
    : m_responses(std::move(responses)), m_address(address) {
  const SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(port);
  int length = sizeof local;
  // The steps short-circuit in order. With port 0 the system picks a port at bind, and getsockname
  // writes it back into local for m_port.
  if (listener == INVALID_SOCKET || ::inet_pton(AF_INET, address.c_str(), &local.sin_addr) != 1 ||
      ::bind(listener, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
      ::listen(listener, 16) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
    if (listener != INVALID_SOCKET) ::closesocket(listener);
    return;
  }
  m_listener = listener;
  m_port = ntohs(local.sin_port);
  m_thread = std::thread([this] { Serve(); });
}

CLoopbackWebServer::~CLoopbackWebServer() {
  // An unstarted server has neither a listener to close nor a thread to join.
  if (!Started()) return;
  // Closing the listener ends the accept the thread waits in.
  ::closesocket(m_listener);
  m_thread.join();
}

std::string CLoopbackWebServer::Url(const std::string& path) const {
  return "http://" + m_address + ":" + std::to_string(m_port) + path;
}

std::string CLoopbackWebServer::Ok(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

std::string CLoopbackWebServer::Redirect(const std::string& location) {
  return "HTTP/1.1 302 Found\r\nLocation: " + location +
         "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

void CLoopbackWebServer::Serve() {
  for (;;) {
    const SOCKET client = ::accept(m_listener, nullptr, nullptr);
    if (client == INVALID_SOCKET) return;
    Answer(client);
    ::closesocket(client);
  }
}

void CLoopbackWebServer::Answer(SOCKET client) {
  std::string request;
  char buffer[512];
  while (request.find("\r\n\r\n") == std::string::npos && request.size() < kRequestBytes) {
    const int received = ::recv(client, buffer, sizeof buffer, 0);
    if (received <= 0) return;
    request.append(buffer, static_cast<std::size_t>(received));
  }
  // "GET /a HTTP/1.1" has its first space at 3, so the path starts at 4 and runs to the space at
  // 6: "/a". Any query string stays part of the key.
  const std::size_t pathStart = request.find(' ') + 1;
  const std::string path = request.substr(pathStart, request.find(' ', pathStart) - pathStart);
  const auto found = m_responses.find(path);
  const std::string response = found != m_responses.end()
                                   ? found->second
                                   : "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
  // send may take only part of the data, so the loop continues from the first unsent byte.
  for (std::size_t sent = 0; sent < response.size();) {
    const int n =
        ::send(client, response.data() + sent, static_cast<int>(response.size() - sent), 0);
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
  ::shutdown(client, SD_SEND);
}
