#pragma once

#include <functional>
#include <memory>

class CCallQueue;
class QObject;
class QThread;

// Runs callables on the UI thread for other threads and waits until they have run, like a
// synchronous window message, but with a wait the UI thread can cancel: a search thread blocked
// here while the UI thread joins it would otherwise deadlock. The queue and its wait are
// CCallQueue's; this adds the wake-up through Qt's event loop.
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
  class CPump;

  QThread* m_uiThread;
  // Shared with the threads that wait, so that they never touch the helper after release.
  std::shared_ptr<CCallQueue> m_calls;
  std::unique_ptr<CPump> m_pump;
};
