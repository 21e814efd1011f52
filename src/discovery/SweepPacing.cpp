#include "SweepPacing.h"

SweepClock::time_point NextWaitDeadline(SweepClock::time_point now,
                                        std::optional<SweepClock::time_point> previousDeadline,
                                        std::chrono::milliseconds wait) {
  if (previousDeadline && *previousDeadline + wait > now) return *previousDeadline + wait;
  return now + wait;
}
