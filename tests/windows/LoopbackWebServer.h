#pragma once

#include <winsock2.h>

#include <map>
#include <string>
#include <thread>

// A web server on a loopback address (127.0.0.1 and a port of the system's choosing unless told
// otherwise) over Winsock, for the tests that probe: answers each request with the canned response
// of its path, or a 404, then closes.
class CLoopbackWebServer {
 public:
  // path -> the whole response (status line, headers and body).
  explicit CLoopbackWebServer(std::map<std::string, std::string> responses,
                              const std::string& address = "127.0.0.1", unsigned short port = 0);
  ~CLoopbackWebServer();
  CLoopbackWebServer(const CLoopbackWebServer&) = delete;
  CLoopbackWebServer& operator=(const CLoopbackWebServer&) = delete;

  bool Started() const { return m_listener != INVALID_SOCKET; }
  std::string Url(const std::string& path) const;

  // A 200 response with body.
  static std::string Ok(const std::string& body);
  // A 302 to location.
  static std::string Redirect(const std::string& location);

 private:
  void Serve();
  void Answer(SOCKET client);

  std::map<std::string, std::string> m_responses;
  std::string m_address;
  SOCKET m_listener = INVALID_SOCKET;
  unsigned short m_port = 0;
  std::thread m_thread;
};
