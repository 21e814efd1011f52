// The UI-thread call helper: calls from other threads run on the UI thread before Run returns,
// and Cancel releases every waiter at once and keeps queued calls from ever running.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QObject>
#include <QThread>
#include <atomic>
#include <thread>
#include <vector>

#include "GuiTestSupport.h"
#include "UiThreadCall.h"

namespace {

class UiThreadCallTest : public testing::Test {
 protected:
  QObject m_uiObject;
  CUiThreadCall m_calls{&m_uiObject};
};

TEST_F(UiThreadCallTest, RunsAtOnceOnTheUiThread) {
  bool ran = false;
  EXPECT_TRUE(m_calls.Run([&] { ran = true; }));
  EXPECT_TRUE(ran);
}

TEST_F(UiThreadCallTest, CallFromAnotherThreadRunsOnTheUiThreadBeforeRunReturns) {
  QThread* uiThread = QThread::currentThread();
  std::atomic<bool> returned{false};
  QThread* ranOn = nullptr;
  int valueSeenByCaller = 0;
  std::thread caller([&] {
    int value = 0;
    const bool ran = m_calls.Run([&] {
      ranOn = QThread::currentThread();
      value = 42;
    });
    valueSeenByCaller = ran ? value : -1;
    returned = true;
  });
  EXPECT_TRUE(WaitUntil([&] { return returned.load(); }));
  caller.join();
  EXPECT_EQ(ranOn, uiThread);
  EXPECT_EQ(valueSeenByCaller, 42);
}

TEST_F(UiThreadCallTest, CancelReleasesAWaitingThreadAndItsCallNeverRuns) {
  std::atomic<int> callerTid{0};
  bool callRan = false;
  bool runResult = true;
  // The UI thread handles no event until after Cancel, so the call stays queued.
  std::thread caller([&] {
    callerTid = gettid();
    runResult = m_calls.Run([&] { callRan = true; });
  });
  while (callerTid.load() == 0) std::this_thread::yield();
  EXPECT_TRUE(WaitUntilThreadSleeps(callerTid.load()));  // waiting inside Run
  m_calls.Cancel();
  caller.join();  // would hang if Cancel did not release the waiter
  EXPECT_FALSE(runResult);
  // Whatever was queued is delivered now, and must do nothing.
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents();
  EXPECT_FALSE(callRan);
}

TEST_F(UiThreadCallTest, AfterCancelEveryCallReturnsAtOnceWithoutRunning) {
  m_calls.Cancel();
  bool ran = false;
  EXPECT_FALSE(m_calls.Run([&] { ran = true; }));
  std::thread caller([&] { EXPECT_FALSE(m_calls.Run([&] { ran = true; })); });
  caller.join();
  QCoreApplication::sendPostedEvents();
  EXPECT_FALSE(ran);
  EXPECT_TRUE(m_calls.IsCancelled());
}

// Several threads calling in a loop while the UI thread serves them, then a cancel in the middle:
// every thread ends, and no call runs after the cancel.
TEST_F(UiThreadCallTest, ManyCallersThenCancelAllEnd) {
  constexpr int kCallers = 6;
  constexpr int kCallsEach = 2000;
  int counter = 0;  // UI thread only
  bool cancelled = false;
  int callsAfterCancel = 0;
  std::atomic<int> finished{0};
  std::vector<std::thread> callers;
  for (int i = 0; i < kCallers; ++i) {
    callers.emplace_back([&] {
      for (int call = 0; call < kCallsEach; ++call) {
        if (!m_calls.Run([&] {
              ++counter;
              if (cancelled) ++callsAfterCancel;
            })) {
          break;
        }
      }
      ++finished;
    });
  }
  EXPECT_TRUE(WaitUntil([&] { return counter >= kCallers * kCallsEach / 2; }));
  m_calls.Cancel();
  cancelled = true;
  for (std::thread& caller : callers) caller.join();
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(finished.load(), kCallers);
  EXPECT_EQ(callsAfterCancel, 0);
}

TEST(UiThreadCallLifetime, QueuedCallDeliveredAfterHelperAndObjectAreGoneDoesNothing) {
  std::atomic<bool> released{false};
  bool ran = false;
  std::thread caller;
  {
    QObject uiObject;
    CUiThreadCall calls(&uiObject);
    std::atomic<int> callerTid{0};
    caller = std::thread([&] {
      callerTid = gettid();
      calls.Run([&] { ran = true; });
      released = true;
    });
    while (callerTid.load() == 0) std::this_thread::yield();
    EXPECT_TRUE(WaitUntilThreadSleeps(callerTid.load()));
    // The helper's destructor cancels; the object drops what was posted to it.
  }
  caller.join();
  QCoreApplication::sendPostedEvents();
  EXPECT_TRUE(released.load());
  EXPECT_FALSE(ran);
}

}  // namespace
