#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "TestSockets.h"

// A gate at which web servers hold their requests instead of answering them, so that a test sees
// how many clients wait at once and what they do while they wait. Several servers may share one
// gate. It opens once openAt requests are held at the same time (0: never by count), when Open is
// called, or when `bound` has passed since a request came, whichever is first. While a request is
// held its connection is watched: a client that closes it first is gone and is never answered.
class CRequestGate {
 public:
  enum class EHeld { kAnswer, kGone, kStopped };

  CRequestGate(int openAt, std::chrono::milliseconds bound);
  CRequestGate(const CRequestGate&) = delete;
  CRequestGate& operator=(const CRequestGate&) = delete;

  // Opens the gate for every request held and every later one. Any thread.
  void Open();

  // Holds the request of connection until the gate opens, its client leaves or stop is set.
  EHeld Hold(NativeSocket connection, const CWaitableFlag& stop);
  // Counts how a held request ended, once the server is done with it.
  void Ended(EHeld outcome);

  // The most requests held at the same time so far.
  int MostHeldAtOnce() const;
  int Answered() const;
  // Requests whose client closed the connection while they were held.
  int Gone() const;
  // Waits until count requests are held at the same time; false after the bound.
  bool WaitForHeld(int count) const;
  // Waits until count requests have been answered or are gone; false after the bound.
  bool WaitForEnded(int count) const;

 private:
  const int m_openAt;
  const std::chrono::milliseconds m_bound;
  CWaitableFlag m_open;

  mutable std::mutex m_mutex;
  mutable std::condition_variable m_changed;
  int m_held = 0;
  int m_mostHeld = 0;
  int m_answered = 0;
  int m_gone = 0;
};
