/*
 * Computes each wait's deadline from how the previous wait ended.
 */
#include "SweepPacing.h"

SweepClock::time_point NextWaitDeadline(SweepClock::time_point now,
                                        std::optional<SweepClock::time_point> previousDeadline,
                                        std::chrono::milliseconds wait) {
  // Wait 20 ms, previous deadline at 100: now 105 gives 120, now 125 gives 145.
  if (previousDeadline && *previousDeadline + wait > now) return *previousDeadline + wait;
  return now + wait;
}

SweepClock::time_point CSweepPacer::StartWait(SweepClock::time_point now,
                                              std::chrono::milliseconds wait) {
  m_deadline = NextWaitDeadline(now, m_fullWaitDeadline, wait);
  return m_deadline;
}

void CSweepPacer::EndWait(bool answered) {
  if (answered) {
    m_fullWaitDeadline.reset();
  } else {
    // The planned deadline, not the wake-up time, so overshoot is not carried on.
    m_fullWaitDeadline = m_deadline;
  }
}
