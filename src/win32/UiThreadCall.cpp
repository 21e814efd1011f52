#include "UiThreadCall.h"

#include "CallQueue.h"

CUiThreadCall::CUiThreadCall() : m_calls(std::make_shared<CCallQueue>()) {}

CUiThreadCall::~CUiThreadCall() {
  Cancel();
}

bool CUiThreadCall::Run(std::function<void()> call) {
  const std::shared_ptr<CCallQueue> calls = m_calls;
  const HWND window = m_hWnd;
  // One wake-up per call: a lost one (full message queue) leaves the call for the next wake-up or
  // for Cancel, never a thread blocked for good.
  return calls->Run(std::move(call), [window] { PostMessageW(window, WM_RUN_QUEUED_CALLS, 0, 0); });
}

void CUiThreadCall::RunQueuedCalls() {
  m_calls->RunQueuedCalls();
}

void CUiThreadCall::Cancel() {
  m_calls->Cancel();
}

bool CUiThreadCall::IsCancelled() const {
  return m_calls->IsCancelled();
}
