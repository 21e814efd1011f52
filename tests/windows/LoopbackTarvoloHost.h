#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "LoopbackWebServer.h"
#include "WindowsHeaders.h"

// A Tarvolo server on one loopback address of the test's network namespace, over Winsock: it
// answers every node-status request on UDP port 137 with a datagram of its own and serves the
// version file on TCP port 80. (Under Wine the answer leaves from the address the route picks,
// 127.0.0.1 on loopback, whatever address the socket was bound to.)
class CLoopbackTarvoloHost {
 public:
  explicit CLoopbackTarvoloHost(const std::string& address);
  ~CLoopbackTarvoloHost();
  CLoopbackTarvoloHost(const CLoopbackTarvoloHost&) = delete;
  CLoopbackTarvoloHost& operator=(const CLoopbackTarvoloHost&) = delete;

  bool Started() const { return m_udp != INVALID_SOCKET && m_web.Started(); }

 private:
  void Serve();
  void AnswerNodeStatus();

  SOCKET m_udp = INVALID_SOCKET;
  CLoopbackWebServer m_web;
  std::atomic<bool> m_bStopping{false};
  std::thread m_thread;
};
