#include "UiThreadCall.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>

// Receives the wake-up events on the UI thread. The calls themselves travel through the shared
// queue under its mutex, never inside an event, so every hand-over between threads goes through
// one lock that the thread sanitizer sees.
class CUiThreadCall::CPump : public QObject {
 public:
  explicit CPump(std::shared_ptr<SState> state) : m_state(std::move(state)) {}

  static QEvent::Type WakeUpEvent() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
  }

  bool event(QEvent* event) override {
    // The poster made the event while holding the lock; taking it first orders that before
    // this read for every observer, the thread sanitizer included, whatever Qt's queue does.
    { std::lock_guard lock(m_state->mutex); }
    if (event->type() != WakeUpEvent()) return QObject::event(event);
    RunQueuedCalls(*m_state);
    return true;
  }

 private:
  std::shared_ptr<SState> m_state;
};

CUiThreadCall::CUiThreadCall(QObject* uiObject)
    : m_uiThread(uiObject->thread()),
      m_state(std::make_shared<SState>()),
      m_pump(std::make_unique<CPump>(m_state)) {
  m_pump->moveToThread(m_uiThread);
}

CUiThreadCall::~CUiThreadCall() {
  Cancel();
  // No thread posts to the pump once cancelled (posting happens under the lock after the check),
  // and Qt drops the wake-ups still pending for it.
  m_pump.reset();
}

bool CUiThreadCall::Run(std::function<void()> call) {
  if (QThread::currentThread() == m_uiThread) {
    if (IsCancelled()) return false;
    call();
    return true;
  }
  const std::shared_ptr<SState> state = m_state;
  auto pending = std::make_shared<SPendingCall>();
  pending->call = std::move(call);
  std::unique_lock lock(state->mutex);
  if (state->cancelled) return false;
  state->queue.push_back(pending);
  QCoreApplication::postEvent(m_pump.get(), new QEvent(CPump::WakeUpEvent()));
  state->changed.wait(lock, [&] { return pending->done || state->cancelled; });
  return pending->done;
}

void CUiThreadCall::RunQueuedCalls(SState& state) {
  for (;;) {
    std::shared_ptr<SPendingCall> pending;
    {
      // Cancel also runs on the UI thread, so it cannot come between this check and the call.
      std::lock_guard lock(state.mutex);
      if (state.cancelled || state.queue.empty()) return;
      pending = std::move(state.queue.front());
      state.queue.pop_front();
    }
    pending->call();
    {
      std::lock_guard lock(state.mutex);
      pending->done = true;
    }
    state.changed.notify_all();
  }
}

void CUiThreadCall::Cancel() {
  {
    std::lock_guard lock(m_state->mutex);
    m_state->cancelled = true;
    m_state->queue.clear();
  }
  m_state->changed.notify_all();
}

bool CUiThreadCall::IsCancelled() const {
  std::lock_guard lock(m_state->mutex);
  return m_state->cancelled;
}
