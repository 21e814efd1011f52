#pragma once

#include <memory>
#include <string>
#include <vector>

#include "HttpTestServer.h"
#include "RequestGate.h"

// Web servers on loopback addresses, port 80, whose answers wait at one gate (CRequestGate, bound
// kSearchTestBound): every request is held until the gate opens and then answered 200 with a
// version text. The gate opens once openAt requests are held at the same time (0: never by
// count), when Open is called, or when the bound has passed since the request came.
class CGatedWebServers {
 public:
  explicit CGatedWebServers(int openAt);
  ~CGatedWebServers();  // Stop()
  CGatedWebServers(const CGatedWebServers&) = delete;
  CGatedWebServers& operator=(const CGatedWebServers&) = delete;

  // One server on each address. False when one cannot listen.
  bool Start(const std::vector<std::string>& addresses);
  // Ends every connection and joins every thread. Idempotent.
  void Stop();
  // Opens the gate for every request held and every later one. Any thread.
  void Open() { m_gate.Open(); }

  // The most requests held at the same time so far.
  int MostHeldAtOnce() const { return m_gate.MostHeldAtOnce(); }
  int Answered() const { return m_gate.Answered(); }
  // Requests whose client closed the connection while they were held.
  int Gone() const { return m_gate.Gone(); }
  // Waits until count requests are held at the same time; false after the bound.
  bool WaitForHeld(int count) const { return m_gate.WaitForHeld(count); }
  // Waits until count requests have been answered or are gone; false after the bound.
  bool WaitForEnded(int count) const { return m_gate.WaitForEnded(count); }

 private:
  CRequestGate m_gate;
  std::vector<std::unique_ptr<CHttpTestServer>> m_servers;  // stopped before the gate goes
};
