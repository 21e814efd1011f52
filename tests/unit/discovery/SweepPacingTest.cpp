/*
 * Checks how a sweep's successive wait deadlines are derived, and that an event wait whose
 * deadline has passed returns at once. NextWaitDeadline is tried alone on a table of offsets;
 * CSweepPacer is then led through StartWait, EndWait and SkipWait calls, which decide whether the
 * last deadline carries into the next. The pacing tests pass in times counted from kStart, so they
 * neither sleep nor read the clock.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "ManualResetEvent.h"
#include "SweepPacing.h"

namespace {

using std::chrono::milliseconds;

const SweepClock::time_point kStart{milliseconds(1'000'000)};
constexpr milliseconds kWait{20};

TEST(SweepPacingTest, DeadlinesFollowTheScheduleOnlyAfterAFullWait) {
  struct SCase {
    const char* name;
    milliseconds now;                      // after kStart
    std::optional<milliseconds> previous;  // the full wait's deadline, after kStart
    milliseconds expected;                 // after kStart
  } const cases[] = {
      {"first address", milliseconds(0), std::nullopt, milliseconds(20)},
      {"after an answer", milliseconds(7), std::nullopt, milliseconds(27)},
      {"overshoot taken from the next wait", milliseconds(23), milliseconds(20), milliseconds(40)},
      {"on time", milliseconds(20), milliseconds(20), milliseconds(40)},
      {"almost a whole wait behind", milliseconds(39), milliseconds(20), milliseconds(40)},
      {"a whole wait behind starts afresh", milliseconds(40), milliseconds(20), milliseconds(60)},
      {"a stall starts afresh", milliseconds(500), milliseconds(20), milliseconds(520)},
  };
  for (const SCase& c : cases) {
    const std::optional<SweepClock::time_point> previous =
        c.previous ? std::optional(kStart + *c.previous) : std::nullopt;
    // The result is previous + 20 while that lies ahead of now: at 39 ms it is 40, a wait of only
    // 1 ms. At 40 ms it no longer does, so the wait counts from now and ends at 60.
    EXPECT_EQ(NextWaitDeadline(kStart + c.now, previous, kWait), kStart + c.expected) << c.name;
  }
}

// How a wait ended decides where the next one is measured from.
TEST(SweepPacingTest, AfterAnAnswerTheNextWaitIsMeasuredFromItsOwnStart) {
  CSweepPacer pacer;
  EXPECT_EQ(pacer.StartWait(kStart, kWait), kStart + milliseconds(20));
  pacer.EndWait(true);  // answered at 7 ms
  EXPECT_EQ(pacer.StartWait(kStart + milliseconds(7), kWait), kStart + milliseconds(27));
  pacer.EndWait(false);  // ran to 27 ms; the sweep comes back at 29 ms
  EXPECT_EQ(pacer.StartWait(kStart + milliseconds(29), kWait), kStart + milliseconds(47));
  pacer.SkipWait();  // a request that could not be sent at 50 ms
  EXPECT_EQ(pacer.StartWait(kStart + milliseconds(51), kWait), kStart + milliseconds(71));
  pacer.EndWait(true);
  // The answered wait's deadline of 71 must be gone: kept, it would give 91, which still lies
  // ahead of 90.
  EXPECT_EQ(pacer.StartWait(kStart + milliseconds(90), kWait), kStart + milliseconds(110));
}

TEST(SweepPacingTest, NoWaitStaysNoWait) {
  EXPECT_EQ(NextWaitDeadline(kStart, kStart, milliseconds(0)), kStart);
}

TEST(ManualResetEventTest, WaitUntilAPassedDeadlineAnswersAtOnce) {
  CManualResetEvent event;
  EXPECT_FALSE(event.WaitUntil(SweepClock::now() - milliseconds(1)));
  event.Set();
  EXPECT_TRUE(event.WaitUntil(SweepClock::now() - milliseconds(1)));
  EXPECT_TRUE(event.WaitUntil(SweepClock::now() + std::chrono::hours(1)));
}

}  // namespace
