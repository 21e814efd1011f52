#include "CallQueue.h"

bool CCallQueue::Run(std::function<void()> call, const std::function<void()>& wake) {
  if (std::this_thread::get_id() == m_owner) {
    if (IsCancelled()) return false;
    call();
    return true;
  }
  auto pending = std::make_shared<SPendingCall>();
  pending->call = std::move(call);
  std::unique_lock lock(m_mutex);
  if (m_bCancelled) return false;
  m_queue.push_back(pending);
  // Under the lock: once cancelled, nobody wakes the owner for this queue any more.
  wake();
  m_changed.wait(lock, [&] { return pending->done || m_bCancelled; });
  return pending->done;
}

void CCallQueue::RunQueuedCalls() {
  for (;;) {
    std::shared_ptr<SPendingCall> pending;
    {
      // Cancel also runs on the owner thread, so it cannot come between this check and the call.
      std::lock_guard lock(m_mutex);
      if (m_bCancelled || m_queue.empty()) return;
      pending = std::move(m_queue.front());
      m_queue.pop_front();
    }
    pending->call();
    {
      std::lock_guard lock(m_mutex);
      pending->done = true;
    }
    m_changed.notify_all();
  }
}

void CCallQueue::Cancel() {
  {
    std::lock_guard lock(m_mutex);
    m_bCancelled = true;
    m_queue.clear();
  }
  m_changed.notify_all();
}

bool CCallQueue::IsCancelled() const {
  std::lock_guard lock(m_mutex);
  return m_bCancelled;
}
