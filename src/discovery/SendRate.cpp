#include "SendRate.h"

#include <algorithm>

namespace {
constexpr int kBurstsPerSecond = 50;
}  // namespace

CSendRateLimit::CSendRateLimit(int rate) {
  rate = std::clamp(rate, kMinSendRate, kMaxSendRate);
  const int burst = std::max(1, rate / kBurstsPerSecond);
  // The burst comes out of the second's share, so that no second, the first one included, holds
  // more than the rate.
  m_interval =
      std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / (rate - burst);
  m_burst = burst;
  m_tokens = m_burst;
}

void CSendRateLimit::Refill(Clock::time_point now) {
  if (!m_started) {
    m_started = true;
    m_lastRefill = now;
    return;
  }
  if (now <= m_lastRefill) return;
  const double earned =
      static_cast<double>((now - m_lastRefill).count()) / static_cast<double>(m_interval.count());
  m_tokens = std::min(m_burst, m_tokens + earned);
  m_lastRefill = now;
}

CSendRateLimit::Clock::duration CSendRateLimit::TimeUntilTurn(Clock::time_point now) {
  Refill(now);
  if (m_tokens >= 1.0) return Clock::duration::zero();
  const double missing = 1.0 - m_tokens;
  return std::chrono::duration_cast<Clock::duration>(m_interval * missing) + Clock::duration(1);
}

void CSendRateLimit::TakeTurn(Clock::time_point now) {
  Refill(now);
  m_tokens -= 1.0;
}
