#pragma once

#include <chrono>
#include <optional>

using SweepClock = std::chrono::steady_clock;

// When the wait after the request just sent ends at the latest. A wait that ran to its deadline
// (no answer) sets the pace: the next deadline is one wait after it, so that what the sweep spends
// between waits and what a timer overshoots are taken from the next wait instead of adding up
// over 254 addresses. After an answer, a failed send, or when the sweep has fallen a whole wait
// behind (a stalled window, say), the next deadline is one wait from now.
//
// previousDeadline: the deadline of the previous wait when it ran to it; empty otherwise.
SweepClock::time_point NextWaitDeadline(SweepClock::time_point now,
                                        std::optional<SweepClock::time_point> previousDeadline,
                                        std::chrono::milliseconds wait);

// The waits of one sweep, paced by NextWaitDeadline from how each wait before ended.
class CSweepPacer {
 public:
  // The deadline of the wait for the request just sent.
  SweepClock::time_point StartWait(SweepClock::time_point now, std::chrono::milliseconds wait);
  // The wait ended: by an answer (the next one is then measured from its own start), or at its
  // deadline (which sets the pace of the next one).
  void EndWait(bool answered);
  // Nothing was waited for: the request could not be sent.
  void SkipWait() { m_fullWaitDeadline.reset(); }

 private:
  SweepClock::time_point m_deadline{};
  std::optional<SweepClock::time_point> m_fullWaitDeadline;
};
