#pragma once

#include <functional>
#include <memory>

#include "WindowsHeaders.h"

class CCallQueue;

// The private message that makes the window run the calls other threads have queued for it.
inline constexpr UINT WM_RUN_QUEUED_CALLS = WM_APP + 1;

// Runs callables on the window's thread for other threads and waits until they have run, like a
// message sent with SendMessage, but with a wait the window's thread can cancel: a search thread
// blocked in SendMessage while the window's thread joins it would deadlock. The queue and its wait
// are CCallQueue's; this adds the wake-up, a WM_RUN_QUEUED_CALLS posted to the window, whose
// handler calls RunQueuedCalls.
//
// Run from the window's thread calls at once. Run from another thread queues the call, posts the
// wake-up and blocks until the call has run or Cancel is called. Cancel (window's thread) releases
// every waiting thread at once, makes every later Run return false without calling, and
// guarantees that a call queued earlier never runs afterwards.
class CUiThreadCall {
 public:
  // Construct on the window's thread.
  CUiThreadCall();
  ~CUiThreadCall();  // Cancel()
  CUiThreadCall(const CUiThreadCall&) = delete;
  CUiThreadCall& operator=(const CUiThreadCall&) = delete;

  // The window that receives the wake-ups; set before any other thread calls Run.
  void SetWindow(HWND window) { m_hWnd = window; }

  // True when call has run on the window's thread; false when it was cancelled and did not run.
  bool Run(std::function<void()> call);
  // The WM_RUN_QUEUED_CALLS handler.
  void RunQueuedCalls();
  void Cancel();
  bool IsCancelled() const;

 private:
  HWND m_hWnd = nullptr;
  // Shared with the threads that wait, so that they never touch the helper after release.
  std::shared_ptr<CCallQueue> m_calls;
};
