#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// Calls that other threads hand to one owner thread (the UI thread), each waiting until its call
// has run there, with a wait the owner thread can cancel: a thread blocked here while the owner
// joins it would otherwise deadlock. Nothing here knows how the owner thread is woken; the caller
// of Run says it.
//
// Run on the owner thread runs the call at once (unless cancelled). From any other thread it queues
// the call, calls wake (which must make the owner thread call RunQueuedCalls soon) and blocks until
// the call has run or Cancel is called. Cancel (owner thread) releases every waiting
// thread at once, makes every later Run return false without calling, and guarantees that no call
// queued earlier runs afterwards.
class CCallQueue {
 public:
  // owner: the thread that runs the calls; by default the one that makes the queue.
  explicit CCallQueue(std::thread::id owner = std::this_thread::get_id()) : m_owner(owner) {}
  CCallQueue(const CCallQueue&) = delete;
  CCallQueue& operator=(const CCallQueue&) = delete;

  // True when call has run on the owner thread; false when it was cancelled and did not run.
  bool Run(std::function<void()> call, const std::function<void()>& wake);
  // Owner thread: runs the queued calls in order until none is left or the queue is cancelled.
  void RunQueuedCalls();
  void Cancel();
  bool IsCancelled() const;

 private:
  struct SPendingCall {
    std::function<void()> call;
    bool done = false;
  };

  const std::thread::id m_owner;
  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_bCancelled = false;
  std::deque<std::shared_ptr<SPendingCall>> m_queue;
};
