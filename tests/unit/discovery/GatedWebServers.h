#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Web servers on loopback addresses, port 80, whose answers wait at one gate: every request is
// held until the gate opens and then answered 200 with a version text. The gate opens once
// openAt requests are held at the same time (0: never by count), when Open is called, or when
// kSearchTestBound has passed since the request came, whichever is first. While a request is held
// its connection is watched: a client that closes it first is counted as gone and never answered.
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
  void Open();

  // The most requests held at the same time so far.
  int MostHeldAtOnce() const;
  int Answered() const;
  // Requests whose client closed the connection while they were held.
  int Gone() const;
  // Waits until count requests are held at the same time; false after kSearchTestBound.
  bool WaitForHeld(int count) const;
  // Waits until count requests have been answered or are gone; false after kSearchTestBound.
  bool WaitForEnded(int count) const;

 private:
  enum class EHeld { kAnswer, kGone, kStopped };
  void AcceptLoop();
  void Serve(int fd);
  EHeld Hold(int fd);

  int m_openAt;
  std::vector<int> m_listenFds;
  int m_stopFd = -1;  // readable once Stop has been called
  int m_gateFd = -1;  // readable once the gate is open
  std::thread m_acceptThread;

  mutable std::mutex m_mutex;
  mutable std::condition_variable m_changed;
  std::vector<std::thread> m_connections;  // joined by Stop
  int m_held = 0;
  int m_mostHeld = 0;
  int m_answered = 0;
  int m_gone = 0;
};
