#include "UiThreadCall.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

CUiThreadCall::CUiThreadCall(QObject* uiObject) : m_uiObject(uiObject) {}

CUiThreadCall::~CUiThreadCall() {
  Cancel();
}

bool CUiThreadCall::OnUiThread() const {
  return QThread::currentThread() == m_uiObject->thread();
}

bool CUiThreadCall::Run(std::function<void()> call) {
  if (OnUiThread()) {
    if (IsCancelled()) return false;
    call();
    return true;
  }
  auto pending = std::make_shared<SPendingCall>();
  pending->call = std::move(call);
  // Waiter and queued functor hold the shared state, never this helper, so both stay harmless
  // when the helper goes away first; Qt drops an undelivered functor together with m_uiObject.
  const std::shared_ptr<SState> state = m_state;
  {
    std::lock_guard lock(state->mutex);
    if (state->cancelled) return false;
  }
  QMetaObject::invokeMethod(
      m_uiObject, [state, pending] { RunQueued(state, pending); }, Qt::QueuedConnection);
  std::unique_lock lock(state->mutex);
  state->changed.wait(lock, [&] { return pending->done || state->cancelled; });
  return pending->done;
}

void CUiThreadCall::RunQueued(const std::shared_ptr<SState>& state,
                              const std::shared_ptr<SPendingCall>& pending) {
  {
    // Cancel also runs on the UI thread, so it cannot come between this check and the call.
    std::lock_guard lock(state->mutex);
    if (state->cancelled) return;
  }
  pending->call();
  {
    std::lock_guard lock(state->mutex);
    pending->done = true;
  }
  state->changed.notify_all();
}

void CUiThreadCall::Cancel() {
  {
    std::lock_guard lock(m_state->mutex);
    m_state->cancelled = true;
  }
  m_state->changed.notify_all();
}

bool CUiThreadCall::IsCancelled() const {
  std::lock_guard lock(m_state->mutex);
  return m_state->cancelled;
}
