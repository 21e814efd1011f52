/*
 * Parks requests in Hold until a flag, their client or a time bound releases them, and keeps the
 * counts under one mutex. A server calls Hold, acts on the outcome and then reports it through
 * Ended; both calls notify the condition variable on which the WaitFor methods sleep.
 */
#include "RequestGate.h"

#include <algorithm>

CRequestGate::CRequestGate(int openAt, std::chrono::milliseconds bound)
    : m_openAt(openAt), m_bound(bound) {}

void CRequestGate::Open() {
  m_open.Set();
}

CRequestGate::EHeld CRequestGate::Hold(NativeSocket connection, const CWaitableFlag& stop) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_mostHeld = std::max(m_mostHeld, ++m_held);
    // With openAt 3, the third request held at once opens the gate for all three. The flag is
    // never reset, so later requests do not wait for it.
    if (m_openAt > 0 && m_held >= m_openAt) Open();
    m_changed.notify_all();
  }
  // The client comes first: a connection closed by the time the gate opens was never answered.
  const std::vector<SWatch> watched{{connection, EWaitFor::kReadable},
                                    {stop.Handle(), EWaitFor::kReadable},
                                    {m_open.Handle(), EWaitFor::kReadable}};
  // Waits without the mutex, so that other requests can enter and be counted meanwhile. Index 2, a
  // timeout and a failed wait all leave kAnswer.
  const int ready = WaitForAny(watched, static_cast<int>(m_bound.count()));
  // The gate opened or the bound has passed: answer.
  EHeld outcome = EHeld::kAnswer;
  if (ready == 0) outcome = EHeld::kGone;
  if (ready == 1) outcome = EHeld::kStopped;
  std::lock_guard<std::mutex> lock(m_mutex);
  --m_held;
  return outcome;
}

void CRequestGate::Ended(EHeld outcome) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // A kStopped request adds to neither count, so WaitForEnded does not see it.
  if (outcome == EHeld::kAnswer) ++m_answered;
  if (outcome == EHeld::kGone) ++m_gone;
  m_changed.notify_all();
}

int CRequestGate::MostHeldAtOnce() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_mostHeld;
}

int CRequestGate::Answered() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_answered;
}

int CRequestGate::Gone() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_gone;
}

bool CRequestGate::WaitForHeld(int count) const {
  std::unique_lock<std::mutex> lock(m_mutex);
  return m_changed.wait_for(lock, m_bound, [&] { return m_held >= count; });
}

bool CRequestGate::WaitForEnded(int count) const {
  std::unique_lock<std::mutex> lock(m_mutex);
  return m_changed.wait_for(lock, m_bound, [&] { return m_answered + m_gone >= count; });
}
