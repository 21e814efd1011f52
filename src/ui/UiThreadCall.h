#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class QObject;

// Runs callables on the UI thread for other threads and waits until they have run, like a
// synchronous window message, but with a wait the UI thread can cancel: a search thread blocked
// here while the UI thread joins it would otherwise deadlock.
//
// Run from the UI thread calls at once. Run from another thread queues the call to the UI
// thread's event loop and blocks until it has run there or Cancel is called. Cancel (UI thread
// only) releases every waiting thread at once, makes every later Run return false without
// calling, and guarantees that a call queued earlier never runs afterwards.
class CUiThreadCall {
 public:
  // uiObject lives on the UI thread and outlives this helper; queued calls are delivered to it,
  // and are dropped with it.
  explicit CUiThreadCall(QObject* uiObject);
  ~CUiThreadCall();  // Cancel()
  CUiThreadCall(const CUiThreadCall&) = delete;
  CUiThreadCall& operator=(const CUiThreadCall&) = delete;

  // True when call has run on the UI thread; false when it was cancelled and did not run.
  bool Run(std::function<void()> call);
  void Cancel();
  bool IsCancelled() const;

 private:
  struct SState {
    mutable std::mutex mutex;
    std::condition_variable changed;
    bool cancelled = false;
  };
  struct SPendingCall {
    std::function<void()> call;
    bool done = false;  // guarded by SState::mutex
  };

  bool OnUiThread() const;
  static void RunQueued(const std::shared_ptr<SState>& state,
                        const std::shared_ptr<SPendingCall>& pending);

  QObject* m_uiObject;
  std::shared_ptr<SState> m_state = std::make_shared<SState>();
};
