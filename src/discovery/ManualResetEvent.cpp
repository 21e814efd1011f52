/*
 * Keeps one flag under a mutex and lets threads sleep on a condition variable until it is set;
 * waiting never clears it.
 */
#include "ManualResetEvent.h"

#include <chrono>

void CManualResetEvent::Set() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bSignalled = true;
  }
  m_signalled.notify_all();
}

void CManualResetEvent::Reset() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_bSignalled = false;
}

bool CManualResetEvent::Wait(int milliseconds) {
  std::unique_lock<std::mutex> lock(m_mutex);
  if (milliseconds <= 0) return m_bSignalled;
  // The predicate is checked before sleeping and after each wake-up, so an earlier Set returns at
  // once and spurious wake-ups are ignored.
  return m_signalled.wait_for(lock, std::chrono::milliseconds(milliseconds),
                              [this] { return m_bSignalled; });
}

bool CManualResetEvent::WaitUntil(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock<std::mutex> lock(m_mutex);
  return m_signalled.wait_until(lock, deadline, [this] { return m_bSignalled; });
}
