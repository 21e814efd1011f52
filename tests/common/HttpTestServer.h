#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "RequestGate.h"
#include "TestSockets.h"

// The path a probe asks a host for: the application's version file.
inline constexpr const char* kVersionPath = "/tarvolo/version.txt";

// A small HTTP/1.1 server for the tests, on Linux and on Windows: one listening socket on a
// loopback address, a thread that accepts and one thread per connection, each serving one request
// and closing. Every path gets
// the canned behaviour set for it; "*" stands for every path without one of its own, and a path
// with neither answers 404 "not found". Every wait inside the server also watches the stop
// signal, so Stop (and the destructor) returns promptly even while replies stall or never end.
class CHttpTestServer {
 public:
  // One request as it arrived.
  struct Request {
    std::string raw;          // the head and the body, byte for byte
    std::string requestLine;  // e.g. "GET /tarvolo/version.txt HTTP/1.1"
    std::string target;       // "/tarvolo/version.txt"
    std::string body;         // Content-Length bytes after the head
    // The value of the first header with that name (case-insensitive), without surrounding
    // blanks; empty when there is none.
    std::string Header(const std::string& name) const;
  };

  CHttpTestServer();
  ~CHttpTestServer();  // Stop()
  CHttpTestServer(const CHttpTestServer&) = delete;
  CHttpTestServer& operator=(const CHttpTestServer&) = delete;

  // Listens on address:port (port 0: any free port) and starts serving. False when the socket
  // cannot be created, bound or listened on, or when the server was started before.
  bool Start(const std::string& address = "127.0.0.1", unsigned short port = 0);
  // Ends every connection, joins every thread and closes the socket. Idempotent.
  void Stop();

  const std::string& Address() const { return m_address; }
  unsigned short Port() const { return m_port; }
  // "http://" + address + (":" + port unless it is 80) + path.
  std::string Url(const std::string& path) const;

  // Canned behaviours. They may be changed while the server runs; a connection uses the one in
  // place when its request has arrived.
  // A complete answer with Content-Length; body may be empty. thinkTime passes between the
  // request and the answer, as a busy server or a slow network would take it.
  void ServeStatus(const std::string& path, int status, std::string body,
                   std::chrono::milliseconds thinkTime = std::chrono::milliseconds(0));
  // status (301, 302, ...) with Location: location and an empty body.
  void ServeRedirect(const std::string& path, int status, std::string location);
  // 302 to the path itself, for ever.
  void ServeRedirectLoop(const std::string& path);
  // The status line and a head announcing a longer body, then partialBody, then nothing more
  // until the client goes away or the server stops.
  void ServeStall(const std::string& path, int status, std::string partialBody);
  // Reads the request and never answers.
  void ServeSilence(const std::string& path);
  // 200 without a length, then chunkBytes bytes of 'x' every interval until the client goes away
  // or the server stops.
  void ServeEndlessBody(const std::string& path, std::size_t chunkBytes,
                        std::chrono::milliseconds interval);
  // Sends bytes as they are, then closes.
  void ServeGarbage(const std::string& path, std::string bytes);
  // Holds the request at gate, then answers status with body as ServeStatus does, unless the
  // client went away or the server stops first. The gate must outlive the server.
  void ServeAtGate(const std::string& path, CRequestGate& gate, int status, std::string body);

  // The requests received so far, in order of arrival (the first 10000 are kept).
  std::vector<Request> Requests() const;
  std::size_t RequestCount() const;
  // Waits until at least count requests have arrived; false when limit (stretched by HangGuard)
  // passes first.
  bool WaitForRequests(std::size_t count,
                       std::chrono::milliseconds limit = std::chrono::seconds(60)) const;

  // What a connection does after reading its request. Internal; public for the reply helpers.
  struct Behaviour {
    enum class Kind { kStatus, kRedirect, kStall, kSilence, kEndless, kGarbage, kGated };
    Kind kind = Kind::kStatus;
    int status = 404;
    std::string body = "not found";
    std::string location;
    std::size_t chunkBytes = 0;
    std::chrono::milliseconds interval{0};
    std::chrono::milliseconds thinkTime{0};
    CRequestGate* gate = nullptr;
  };

 private:
  void AcceptLoop();
  void ServeConnection(NativeSocket connection);
  void SetBehaviour(const std::string& path, Behaviour behaviour);
  Behaviour BehaviourFor(const std::string& target) const;
  void Record(Request request);

  std::string m_address;
  unsigned short m_port = 0;
  NativeSocket m_listener = kNoSocket;
  std::unique_ptr<CWaitableFlag> m_stop;  // set at Stop
  std::thread m_acceptThread;

  mutable std::mutex m_lock;
  mutable std::condition_variable m_requestArrived;
  std::map<std::string, Behaviour> m_behaviours;
  std::vector<Request> m_requests;
  std::size_t m_requestCount = 0;
};
