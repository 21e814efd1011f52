#include "UiThreadCall.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>

#include "CallQueue.h"

// Receives the wake-up events on the UI thread. The calls themselves travel through the queue
// under its mutex, never inside an event, so every hand-over between threads goes through one
// lock that the thread sanitizer sees.
class CUiThreadCall::CPump : public QObject {
 public:
  explicit CPump(std::shared_ptr<CCallQueue> calls) : m_calls(std::move(calls)) {}

  static QEvent::Type WakeUpEvent() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
  }

  bool event(QEvent* event) override {
    if (event->type() != WakeUpEvent()) return QObject::event(event);
    // Takes the queue's lock first, under which the event was posted: that orders the posting
    // before this read for every observer, the thread sanitizer included.
    m_calls->RunQueuedCalls();
    return true;
  }

 private:
  std::shared_ptr<CCallQueue> m_calls;
};

CUiThreadCall::CUiThreadCall(QObject* uiObject)
    : m_uiThread(uiObject->thread()),
      m_calls(std::make_shared<CCallQueue>()),
      m_pump(std::make_unique<CPump>(m_calls)) {
  m_pump->moveToThread(m_uiThread);
}

CUiThreadCall::~CUiThreadCall() {
  Cancel();
  // No thread posts to the pump once cancelled (posting happens under the lock after the check),
  // and Qt drops the wake-ups still pending for it.
  m_pump.reset();
}

bool CUiThreadCall::Run(std::function<void()> call) {
  const std::shared_ptr<CCallQueue> calls = m_calls;
  QObject* pump = m_pump.get();
  return calls->Run(std::move(call), [pump] {
    QCoreApplication::postEvent(pump, new QEvent(CPump::WakeUpEvent()));
  });
}

void CUiThreadCall::Cancel() {
  m_calls->Cancel();
}

bool CUiThreadCall::IsCancelled() const {
  return m_calls->IsCancelled();
}
