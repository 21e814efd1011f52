#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class QObject;
class QThread;

// Runs callables on the UI thread for other threads and waits until they have run, like a
// synchronous window message, but with a wait the UI thread can cancel: a search thread blocked
// here while the UI thread joins it would otherwise deadlock.
//
// Run from the UI thread calls at once. Run from another thread queues the call, wakes the UI
// thread's event loop and blocks until the call has run there or Cancel is called. Cancel (UI
// thread) releases every waiting thread at once, makes every later Run return false without
// calling, and guarantees that a call queued earlier never runs afterwards.
class CUiThreadCall {
 public:
  // Construct on the UI thread: uiObject's thread is the one that runs the calls.
  explicit CUiThreadCall(QObject* uiObject);
  ~CUiThreadCall();  // Cancel()
  CUiThreadCall(const CUiThreadCall&) = delete;
  CUiThreadCall& operator=(const CUiThreadCall&) = delete;

  // True when call has run on the UI thread; false when it was cancelled and did not run.
  bool Run(std::function<void()> call);
  void Cancel();
  bool IsCancelled() const;

 private:
  struct SPendingCall {
    std::function<void()> call;
    bool done = false;
  };
  // Shared with the threads that wait, so that they never touch the helper after release.
  struct SState {
    mutable std::mutex mutex;
    std::condition_variable changed;
    bool cancelled = false;
    std::deque<std::shared_ptr<SPendingCall>> queue;
  };
  class CPump;

  // UI thread: runs the queued calls in order until none is left or the helper is cancelled.
  static void RunQueuedCalls(SState& state);

  QThread* m_uiThread;
  std::shared_ptr<SState> m_state;
  std::unique_ptr<CPump> m_pump;
};
