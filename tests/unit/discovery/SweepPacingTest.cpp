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
    EXPECT_EQ(NextWaitDeadline(kStart + c.now, previous, kWait), kStart + c.expected) << c.name;
  }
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
