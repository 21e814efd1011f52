// What a sweep asks: its networks and their order, the hosts an answer may come from, and the
// bound on its send rate.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "SendRate.h"
#include "SweepTargets.h"

namespace {

using Strings = std::vector<std::string>;

constexpr Ipv4Addr Ip(unsigned a, unsigned b, unsigned c, unsigned d) {
  return (a << 24) | (b << 16) | (c << 8) | d;
}

TEST(SweepTargetsTest, LocalPrefixesGiveHosts1To254EachOnceInTheirOrder) {
  const CSweepTargets targets =
      CSweepTargets::ForPrefixes({"192.168.1", "10.0.0", "192.168.1", "junk", "1.2.3.4"});
  const std::vector<SAddressRange> expected = {{Ip(192, 168, 1, 1), Ip(192, 168, 1, 254)},
                                               {Ip(10, 0, 0, 1), Ip(10, 0, 0, 254)}};
  EXPECT_EQ(targets.Networks(), expected);
  EXPECT_EQ(targets.HostCount(), 508u);
  EXPECT_EQ(targets.LongestNetwork(), 254u);
  EXPECT_TRUE(CSweepTargets::ForPrefixes({}).Empty());
}

TEST(SweepTargetsTest, OnlyTheSweptHostsCanAnswer) {
  const CSweepTargets targets = CSweepTargets::ForPrefixes({"192.168.1", "10.0.0"});
  const struct {
    const char* address;
    bool swept;
  } cases[] = {
      {"192.168.1.1", true},      {"192.168.1.254", true},
      {"10.0.0.77", true},        {"192.168.1.0", false},
      {"192.168.1.255", false},   {"192.168.2.5", false},
      {"0.0.0.0", false},         {"224.0.0.1", false},
      {"255.255.255.255", false}, {"127.0.0.1", false},
      {"192.168.1.", false},      {"192.168.1.5x", false},
      {"192.168.1.-5", false},    {"192.168.11.5", false},
      {"2.168.1.5", false},       {"", false},
      {"192.168.1.05", false},    {"192.168.1.256", false},
      {" 192.168.1.5", false},    {"192.168.1.5.1", false},
  };
  for (const auto& c : cases) EXPECT_EQ(targets.Contains(c.address), c.swept) << c.address;
  EXPECT_FALSE(CSweepTargets().Contains("192.168.1.5"));
}

// Named ranges overlap, touch and span /24s: every host once, one network per /24, ascending.
TEST(SweepTargetsTest, RangesAreMergedAndCutIntoOneNetworkPer24) {
  const CSweepTargets targets = CSweepTargets::ForRanges({
      {Ip(10, 1, 1, 250), Ip(10, 1, 2, 3)},
      {Ip(10, 0, 0, 5), Ip(10, 0, 0, 5)},
      {Ip(10, 1, 2, 2), Ip(10, 1, 2, 9)},
      {Ip(10, 0, 0, 6), Ip(10, 0, 0, 6)},
      {Ip(255, 255, 255, 255), Ip(255, 255, 255, 255)},
  });
  const std::vector<SAddressRange> expected = {
      {Ip(10, 0, 0, 5), Ip(10, 0, 0, 6)},
      {Ip(10, 1, 1, 250), Ip(10, 1, 1, 255)},
      {Ip(10, 1, 2, 0), Ip(10, 1, 2, 9)},
      {Ip(255, 255, 255, 255), Ip(255, 255, 255, 255)},
  };
  EXPECT_EQ(targets.Networks(), expected);
  EXPECT_EQ(targets.HostCount(), 19u);
  EXPECT_EQ(targets.LongestNetwork(), 10u);
  EXPECT_TRUE(targets.Contains("10.1.1.255"));
  EXPECT_FALSE(targets.Contains("10.1.2.10"));
  EXPECT_FALSE(targets.Contains("10.0.0.4"));
}

TEST(SweepTargetsTest, A16IsTwoHundredAndFiftySixNetworks) {
  const CSweepTargets targets =
      CSweepTargets::ForRanges({{Ip(172, 16, 0, 1), Ip(172, 16, 255, 254)}});
  EXPECT_EQ(targets.Networks().size(), 256u);
  EXPECT_EQ(targets.HostCount(), 65534u);
  EXPECT_EQ(targets.LongestNetwork(), 256u);
}

using Clock = CSendRateLimit::Clock;
using std::chrono::microseconds;

// Turns taken as soon as allowed over one simulated second never exceed the rate, however the
// rate compares with the burst.
TEST(SendRateTest, NoSecondHoldsMoreThanTheRate) {
  for (const int rate : {kMinSendRate, 49, kDefaultSendRate, kMaxSendRate}) {
    CSendRateLimit limit(rate);
    const Clock::time_point start{std::chrono::seconds(1000)};
    Clock::time_point now = start;
    int turns = 0;
    for (int step = 0; step < 10 * kMaxSendRate + 1000; ++step) {
      const Clock::duration wait = limit.TimeUntilTurn(now);
      now += wait;
      if (now >= start + std::chrono::seconds(1)) break;
      limit.TakeTurn(now);
      ++turns;
    }
    EXPECT_LE(turns, rate) << rate;
    EXPECT_GE(turns, rate - 2) << rate;
  }
}

TEST(SendRateTest, ABurstGoesOutAtOnceThenTurnsAreSpaced) {
  // 2000 a second: a burst of 40, then the other 1960 of the second spaced evenly.
  CSendRateLimit limit(kDefaultSendRate);
  const Clock::time_point now{std::chrono::seconds(1000)};
  for (int turn = 0; turn < 40; ++turn) {
    ASSERT_EQ(limit.TimeUntilTurn(now), Clock::duration::zero()) << turn;
    limit.TakeTurn(now);
  }
  const Clock::duration wait = limit.TimeUntilTurn(now);
  EXPECT_GT(wait, microseconds(500));
  EXPECT_LT(wait, microseconds(520));
}

// A rate of 0 would never send again, and a huge one would not space the sends at all.
TEST(SendRateTest, RatesOutsideTheLimitsAreClamped) {
  const Clock::time_point now{std::chrono::seconds(1000)};
  CSendRateLimit tooSlow(0);
  tooSlow.TakeTurn(now);
  EXPECT_LT(tooSlow.TimeUntilTurn(now), std::chrono::milliseconds(200));
  CSendRateLimit tooFast(1'000'000'000);
  for (int turn = 0; turn < kMaxSendRate / 50; ++turn) tooFast.TakeTurn(now);
  EXPECT_GT(tooFast.TimeUntilTurn(now), microseconds(40));
}

}  // namespace
