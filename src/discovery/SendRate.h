#pragma once

#include <chrono>

// The most node-status requests a search sends per second, over all its networks together: a
// machine on many networks, or a large block named to the finder, never floods a network or an
// uplink. Within the limits, a choice of the finder's user.
inline constexpr int kDefaultSendRate = 2000;
inline constexpr int kMinSendRate = 10;
inline constexpr int kMaxSendRate = 20000;

// Spaces the sends of one sweep so that no second holds more than `rate` of them. A short burst
// (a fiftieth of the rate) goes out at once, so that a round of a few networks is not stretched
// by the timer's resolution, which is coarse on some systems.
class CSendRateLimit {
 public:
  using Clock = std::chrono::steady_clock;

  explicit CSendRateLimit(int rate);

  // How long until the next send is allowed (zero: now), and taking the turn at `now`; the caller
  // keeps the clock and does the waiting (CSweep).
  Clock::duration TimeUntilTurn(Clock::time_point now);
  void TakeTurn(Clock::time_point now);

 private:
  Clock::duration m_interval;
  double m_burst;   // the most turns saved up
  double m_tokens;  // turns available now
  Clock::time_point m_lastRefill;
  bool m_started = false;
  void Refill(Clock::time_point now);
};
