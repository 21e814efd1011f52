#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

// An event that stays signalled from Set until Reset, releasing every waiter meanwhile.
class CManualResetEvent {
 public:
  void Set();
  void Reset();
  // Waits until the event is signalled or milliseconds have passed (no wait when <= 0).
  // True when it is signalled.
  bool Wait(int milliseconds);
  // Waits until the event is signalled or deadline has come. True when it is signalled.
  bool WaitUntil(std::chrono::steady_clock::time_point deadline);

 private:
  std::mutex m_mutex;
  std::condition_variable m_signalled;
  bool m_bSignalled = false;
};
