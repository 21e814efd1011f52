// The sweep on a simulated link and a simulated clock: who is asked when, how often, at what
// pace, and how long it listens after its last round. Nothing here sleeps or sends a datagram.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Sweep.h"

namespace {

using namespace std::chrono_literals;
using Ms = std::chrono::milliseconds;

constexpr Ipv4Addr kNet0 = 0x0A000000;  // 10.0.0.0/24
constexpr Ipv4Addr kNet1 = 0x0A000100;  // 10.0.1.0/24
constexpr Ipv4Addr kNet2 = 0x0A000200;  // 10.0.2.0/24

// A link whose hosts answer each request that is not lost after their own delay, and a clock that
// moves only when the sweep waits or sleeps.
class CSimulatedLink : public ISweepIo {
 public:
  struct SHost {
    Ms delay{1};
    std::set<int> lostAsks;  // which of its requests (1: the first) get no answer
    // How long after its first request its link address is known: the requests sent before
    // then leave only then, as the kernel holds them while it asks again for a lost resolution.
    Ms resolution{0};
  };

  explicit CSimulatedLink(Ms wait = 20ms) : m_wait(wait) {}

  void AddHost(Ipv4Addr address, SHost host) { m_hosts[address] = std::move(host); }
  // Every send fails from now on, as on a network that is gone.
  void FailSends() { m_bSendsFail = true; }
  void StopAt(Ms at) { m_stopAt = Start() + at; }

  struct SSent {
    Ipv4Addr address;
    Ms at;  // since the start
  };
  const std::vector<SSent>& Sent() const { return m_sent; }
  int RequestsTo(Ipv4Addr address) const {
    return static_cast<int>(std::count_if(m_sent.begin(), m_sent.end(),
                                          [&](const SSent& s) { return s.address == address; }));
  }
  std::vector<Ms> RequestTimesTo(Ipv4Addr address) const {
    std::vector<Ms> times;
    for (const SSent& sent : m_sent)
      if (sent.address == address) times.push_back(sent.at);
    return times;
  }
  const std::vector<Ipv4Addr>& Asked() const { return m_asked; }
  // Which request to its address each request said it was, in the order sent.
  const std::vector<int>& AskNumbers() const { return m_askNumbers; }
  const std::set<Ipv4Addr>& Heard() const { return m_heard; }
  Ms Elapsed() const { return Since(m_now); }
  std::optional<Ms> TailStart() const { return m_tailStart; }
  // The requests between two waits: the rounds of the sweep and of its tail.
  std::vector<std::vector<Ipv4Addr>> Rounds() const { return m_rounds; }

  // ISweepIo
  SweepClock::time_point Now() override { return m_now; }
  bool Send(Ipv4Addr address, int ask) override {
    if (m_bSendsFail) return false;
    m_sent.push_back({address, Since(m_now)});
    if (m_newRound) m_rounds.emplace_back();
    m_newRound = false;
    m_rounds.back().push_back(address);
    m_askNumbers.push_back(ask);
    const int asked = ++m_asks[address];
    const SweepClock::time_point firstAsked = m_firstAsked.emplace(address, m_now).first->second;
    const auto host = m_hosts.find(address);
    if (host != m_hosts.end() && host->second.lostAsks.count(asked) == 0) {
      const SweepClock::time_point leaves = std::max(m_now, firstAsked + host->second.resolution);
      m_pending.insert({leaves + host->second.delay, {address, ask}});
    }
    return true;
  }
  bool WaitForAnswer(SweepClock::time_point deadline) override {
    m_newRound = true;
    if (m_signalled) {
      m_signalled = false;
      return true;
    }
    SweepClock::time_point until = deadline;
    if (!m_pending.empty()) until = std::min(until, m_pending.begin()->first);
    // Only in the tail does a stop wake the sweep, as the search's stop command does.
    if (m_tailStart && m_stopAt && *m_stopAt < until) until = std::max(m_now, *m_stopAt);
    Advance(until);
    const bool woken = m_signalled || (m_tailStart && Stopped());
    m_signalled = false;
    return woken;
  }
  void Sleep(SweepClock::duration duration) override { Advance(m_now + duration); }
  bool Stopped() override { return m_stopAt && m_now >= *m_stopAt; }
  std::vector<SAnswer> TakeAnswers() override {
    std::vector<SAnswer> answers;
    answers.swap(m_answers);
    return answers;
  }
  void Asking(Ipv4Addr address) override { m_asked.push_back(address); }
  Ms RoundWait(Ipv4Addr) override { return m_wait; }
  void ReportProgress(int, int) override {}
  void EnteringTail() override { m_tailStart = Since(m_now); }

 private:
  static SweepClock::time_point Start() { return SweepClock::time_point(std::chrono::hours(1)); }
  static Ms Since(SweepClock::time_point when) {
    return std::chrono::duration_cast<Ms>(when - Start());
  }
  // Moves the clock on, delivering the answers due by then; a host's first answer signals.
  // Each host's answer to each of its requests reaches the sweep once, as the search's receive
  // passes them on; only a host's first answer ends a wait.
  void Advance(SweepClock::time_point until) {
    while (!m_pending.empty() && m_pending.begin()->first <= until) {
      const auto [when, answer] = *m_pending.begin();
      m_pending.erase(m_pending.begin());
      const auto [address, ask] = answer;
      if (!m_answered.insert({address, ask}).second) continue;
      m_answers.push_back({address, when, ask});
      if (m_heard.insert(address).second) m_signalled = true;
    }
    m_now = std::max(m_now, until);
  }

  Ms m_wait;
  SweepClock::time_point m_now = Start();
  std::optional<SweepClock::time_point> m_stopAt;
  std::map<Ipv4Addr, SHost> m_hosts;
  std::map<Ipv4Addr, int> m_asks;
  std::map<Ipv4Addr, SweepClock::time_point> m_firstAsked;
  std::multiset<std::pair<SweepClock::time_point, std::pair<Ipv4Addr, int>>> m_pending;
  std::set<std::pair<Ipv4Addr, int>> m_answered;
  std::vector<int> m_askNumbers;
  std::vector<SAnswer> m_answers;
  std::set<Ipv4Addr> m_heard;
  bool m_signalled = false;
  std::vector<SSent> m_sent;
  std::vector<Ipv4Addr> m_asked;
  std::vector<std::vector<Ipv4Addr>> m_rounds;
  bool m_newRound = true;
  bool m_bSendsFail = false;
  std::optional<Ms> m_tailStart;
};

CSweepTargets OneNetwork() {
  return CSweepTargets::ForPrefixes({"10.0.0"});
}

std::vector<Ipv4Addr> HostsOf(Ipv4Addr network) {
  std::vector<Ipv4Addr> hosts;
  for (Ipv4Addr host = 1; host <= 254; ++host) hosts.push_back(network + host);
  return hosts;
}

bool RunSweep(const CSweepTargets& targets, CSimulatedLink& link, int rate = kDefaultSendRate,
              bool fast = false) {
  CSweep sweep(targets, rate, fast, link);
  return sweep.Run() == ESweepEnd::kDone;
}

// A quiet LAN: the first request to every address goes in order at the wait's pace; a host that
// answers is asked once; a silent address is asked a second time a round later, and a third time
// only in a round that has room because a host answered; no round asks a network more than
// twice; and the sweep listens for the shortest tail after its last request.
TEST(SweepTest, OnAQuietLanEveryAddressIsAskedInOrderAndTheSilentOnesOnceMore) {
  CSimulatedLink link;
  const std::set<Ipv4Addr> answering = {10, 11, 12, 200};
  for (Ipv4Addr host : answering) link.AddHost(kNet0 + host, {});
  const CSweepTargets targets = OneNetwork();
  ASSERT_TRUE(RunSweep(targets, link));

  EXPECT_EQ(link.Asked(), HostsOf(kNet0)) << "first requests in order, each once";
  int askedThrice = 0;
  for (Ipv4Addr host = 1; host <= 254; ++host) {
    const int requests = link.RequestsTo(kNet0 + host);
    if (answering.count(host) != 0) {
      EXPECT_EQ(requests, 1) << host;
    } else {
      EXPECT_GE(requests, 2) << host;
      EXPECT_LE(requests, 3) << host;
      askedThrice += requests == 3 ? 1 : 0;
    }
  }
  EXPECT_LE(askedThrice, static_cast<int>(answering.size()));
  EXPECT_EQ(link.Heard(), (std::set<Ipv4Addr>{kNet0 + 10, kNet0 + 11, kNet0 + 12, kNet0 + 200}));
  for (const auto& round : link.Rounds()) EXPECT_LE(round.size(), 2u);
  // Each silent address's second request came in a later round, a wait after its first.
  const std::vector<Ms> times = link.RequestTimesTo(kNet0 + 100);
  ASSERT_EQ(times.size(), 2u);
  EXPECT_GE(times[1] - times[0], 20ms);
  // 254 waits of 20 ms (four of them cut short by answers), then the tail's 200 ms after the
  // last request.
  ASSERT_TRUE(link.TailStart());
  EXPECT_GE(*link.TailStart(), 250 * 20ms);
  EXPECT_LE(*link.TailStart(), 254 * 20ms);
  // The tail's end is kept to the millisecond.
  const Ms lastRequest = link.Sent().back().at;
  EXPECT_GE(link.Elapsed(), lastRequest + kShortestAnswerTime - 1ms);
  EXPECT_LE(link.Elapsed(), lastRequest + kShortestAnswerTime + 1ms);
}

// A lost request or answer is made up for: the second request a round later; on a link that is
// seen to lose datagrams (a host answered its second request but never its first), every silent
// address also gets a third one after the last round, once the answer time has passed since its
// second. No address is asked more than three times, and a host is heard once however often it
// answers.
TEST(SweepTest, ASilentAddressIsAskedAgainAtMostTwice) {
  struct SLossCase {
    const char* name;
    bool lossSeen;  // the link shows it loses datagrams
    std::set<int> lost;
    int requests;
    bool heard;
  } cases[] = {
      {"nothing lost", false, {}, 1, true},
      {"the first lost", false, {1}, 2, true},
      {"the first two lost, on a link seen to lose", true, {1, 2}, 3, true},
      {"all lost, on a link seen to lose", true, {1, 2, 3}, 3, false},
  };
  for (const SLossCase& c : cases) {
    SCOPED_TRACE(c.name);
    CSimulatedLink link;
    link.AddHost(kNet0 + 1, {});
    if (c.lossSeen) link.AddHost(kNet0 + 50, {1ms, {1}});
    link.AddHost(kNet0 + 100, {1ms, c.lost});
    const CSweepTargets targets = OneNetwork();
    ASSERT_TRUE(RunSweep(targets, link));
    EXPECT_EQ(link.RequestsTo(kNet0 + 100), c.requests);
    EXPECT_EQ(link.Heard().count(kNet0 + 100), c.heard ? 1u : 0u);
    const std::vector<Ms> times = link.RequestTimesTo(kNet0 + 100);
    if (times.size() == 3) {
      EXPECT_GE(times[2] - times[1], kShortestAnswerTime);
    }
    for (Ipv4Addr host = 1; host <= 254; ++host) EXPECT_LE(link.RequestsTo(kNet0 + host), 3);
  }
}

// The link is seen to lose datagrams when a host asked twice answers one request and not the
// other; then every silent address gets a third request. A slow link that loses nothing (both
// answered) costs no third requests.
TEST(SweepTest, EverySilentAddressIsAskedAThirdTimeOnlyOnALinkSeenToLose) {
  const struct {
    const char* name;
    std::set<int> witnessLost;
    int requestsToSilent;
  } cases[] = {
      {"slow, nothing lost", {}, 2},
      {"the first lost", {1}, 3},
      {"the second lost", {2}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CSimulatedLink link;
    link.AddHost(kNet0 + 10, {600ms, {}});
    link.AddHost(kNet0 + 50, {600ms, c.witnessLost});
    const CSweepTargets targets = OneNetwork();
    ASSERT_TRUE(RunSweep(targets, link));
    EXPECT_EQ(link.RequestsTo(kNet0 + 200), c.requestsToSilent);
    EXPECT_EQ(link.RequestsTo(kNet0 + 10), 2) << "asked again before its slow answer came";
  }
}

// Each request says which request to its address it is, so that its answer can tell; the first
// one to every address is the same request for all.
TEST(SweepTest, EveryRequestSaysWhichOfItsAddressItIs) {
  CSimulatedLink link;
  link.AddHost(kNet0 + 50, {1ms, {1}});
  const CSweepTargets targets = OneNetwork();
  ASSERT_TRUE(RunSweep(targets, link));
  std::map<Ipv4Addr, int> seen;
  const std::vector<CSimulatedLink::SSent>& sent = link.Sent();
  for (std::size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(link.AskNumbers()[i], ++seen[sent[i].address]) << i;
  }
}

// Behind a slow link (answers 600 ms after their request) the hosts at the end of the range are
// heard: the sweep listens after its last round as long as the slowest answer took, with a
// margin, but never longer than its bound. Once the link is seen to lose datagrams (here, also
// from answers that came after the last round), it also waits out a resolution retry, for the
// last hosts whose link-address resolution lost a frame; a slow link that loses nothing costs no
// such wait.
TEST(SweepTest, TheTailWaitsForTheSlowestAnswersAndEndsAtItsBound) {
  struct STailCase {
    const char* name;
    Ms delay;
    Ms lastHostsResolution;
    std::set<int> witnessLost;  // of host 240's requests
    bool lastHostHeard;
  } cases[] = {
      {"slow link", 600ms, 0ms, {}, true},
      {"slower than the tail", kLongestAnswerTime + 500ms, 0ms, {}, false},
      {"slow link, a resolution lost", 600ms, kResolutionRetry, {}, false},
      {"lossy link, a resolution lost", 600ms, kResolutionRetry, {1}, true},
  };
  for (const STailCase& c : cases) {
    SCOPED_TRACE(c.name);
    CSimulatedLink link;
    link.AddHost(kNet0 + 20, {c.delay, {}});
    link.AddHost(kNet0 + 240, {c.delay, c.witnessLost});
    for (Ipv4Addr host : {250u, 252u, 254u}) {
      link.AddHost(kNet0 + host, {c.delay, {}, c.lastHostsResolution});
    }
    const CSweepTargets targets = OneNetwork();
    ASSERT_TRUE(RunSweep(targets, link));
    EXPECT_EQ(link.Heard().count(kNet0 + 254), c.lastHostHeard ? 1u : 0u);
    EXPECT_EQ(link.Heard().count(kNet0 + 20), 1u);
    ASSERT_TRUE(link.TailStart());
    EXPECT_LE(link.Elapsed(), *link.TailStart() + kLongestAnswerTime);
  }
}

TEST(SweepTest, AStopEndsTheTailAtOnce) {
  CSimulatedLink link;
  link.AddHost(kNet0 + 20, {900ms, {}});
  link.StopAt(254 * 20ms + 100ms);  // in the tail, which lasts over a second after the last round
  const CSweepTargets targets = OneNetwork();
  EXPECT_FALSE(RunSweep(targets, link));
  EXPECT_EQ(link.Elapsed(), 254 * 20ms + 100ms);
}

// The wait of a round is measured from its first request: when the send rate spreads the round's
// requests over more than the wait, the next round follows its last request as soon as the rate
// allows, without another wait.
TEST(SweepTest, ARoundsWaitIsMeasuredFromItsFirstRequest) {
  CSimulatedLink link(150ms);
  const CSweepTargets targets = CSweepTargets::ForPrefixes({"10.0.0", "10.0.1", "10.0.2"});
  link.StopAt(2s);  // a few rounds are enough
  RunSweep(targets, link, /*rate=*/kMinSendRate);
  const std::vector<CSimulatedLink::SSent>& sent = link.Sent();
  ASSERT_GE(sent.size(), 5u);
  // At 10 a second the requests are 100 ms apart, within a round and across rounds alike.
  for (std::size_t i = 1; i < 5; ++i) {
    EXPECT_LE(sent[i].at - sent[i - 1].at, 112ms) << "request " << i;
  }
}

// Any answer ends a round's wait: also a late one, from an address asked rounds before.
TEST(SweepTest, ALateAnswerFromAnEarlierAddressEndsTheRoundsWait) {
  CSimulatedLink link(1000ms);
  link.AddHost(kNet0 + 1, {1500ms, {}});
  const CSweepTargets targets = OneNetwork();
  link.StopAt(2600ms);
  RunSweep(targets, link);
  // .1's wait runs out at 1 s; .2's wait would run to 2 s, but .1's answer at 1.5 s ends it.
  const std::vector<Ms> third = link.RequestTimesTo(kNet0 + 3);
  ASSERT_FALSE(third.empty());
  EXPECT_EQ(third.front(), 1500ms);
}

// However long the sweep paused in a round's wait, the next second holds no more requests than
// the rate: turns saved up in a pause are capped at the burst.
TEST(SweepTest, NoSecondHoldsMoreRequestsThanTheRateAfterALongWait) {
  const int rate = 100;
  CSimulatedLink link(5000ms);
  std::vector<std::string> prefixes;
  for (int network = 0; network < 150; ++network)
    prefixes.push_back("10.1." + std::to_string(network));
  const CSweepTargets targets = CSweepTargets::ForPrefixes(prefixes);
  link.StopAt(30s);
  RunSweep(targets, link, rate);
  const std::vector<CSimulatedLink::SSent>& sent = link.Sent();
  ASSERT_GT(sent.size(), 300u);
  for (std::size_t first = 0, last = 0; first < sent.size(); ++first) {
    while (last < sent.size() && sent[last].at < sent[first].at + 1s) ++last;
    ASSERT_LE(static_cast<int>(last - first), rate) << "the second from " << sent[first].at.count();
  }
}

// Several networks: each round asks host n of every network, then at most one address of each
// again, so that no network gets more than two requests in a round.
TEST(SweepTest, EachRoundAsksEveryNetworkAtMostTwice) {
  CSimulatedLink link;
  link.AddHost(kNet1 + 7, {});
  const CSweepTargets targets = CSweepTargets::ForPrefixes({"10.0.0", "10.0.1", "10.0.2"});
  ASSERT_TRUE(RunSweep(targets, link));
  const std::vector<Ipv4Addr>& asked = link.Asked();
  ASSERT_EQ(asked.size(), 762u);
  for (std::size_t i = 0; i < asked.size(); ++i) {
    const Ipv4Addr network = (i % 3 == 0 ? kNet0 : i % 3 == 1 ? kNet1 : kNet2);
    ASSERT_EQ(asked[i], network + static_cast<Ipv4Addr>(i / 3 + 1)) << i;
  }
  for (const auto& round : link.Rounds()) {
    std::map<Ipv4Addr, int> perNetwork;
    for (Ipv4Addr address : round) ++perNetwork[address & 0xFFFFFF00u];
    for (const auto& [network, count] : perNetwork) EXPECT_LE(count, 2);
  }
  EXPECT_EQ(link.RequestsTo(kNet1 + 7), 1);
  EXPECT_EQ(link.RequestsTo(kNet2 + 7), 2);
}

// Without waits per round (the finder's --fast) every address is asked as fast as the rate
// allows, and the same tail follows.
TEST(SweepTest, AFastSweepListensForTheSameTail) {
  CSimulatedLink link;
  link.AddHost(kNet0 + 20, {300ms, {}});
  link.AddHost(kNet0 + 254, {300ms, {}});
  const CSweepTargets targets = OneNetwork();
  ASSERT_TRUE(RunSweep(targets, link, kDefaultSendRate, /*fast=*/true));
  EXPECT_EQ(link.Asked(), HostsOf(kNet0));
  EXPECT_EQ(link.Heard().count(kNet0 + 254), 1u);
  ASSERT_TRUE(link.TailStart());
  EXPECT_LT(*link.TailStart(), 500ms) << "no wait per round";
}

// A sweep that could not send one request says so, instead of listening for answers to none, and
// waits nowhere.
TEST(SweepTest, ASweepThatSentNothingSaysSo) {
  CSimulatedLink link;
  link.FailSends();
  const CSweepTargets targets = OneNetwork();
  CSweep sweep(targets, kDefaultSendRate, false, link);
  EXPECT_EQ(sweep.Run(), ESweepEnd::kNothingSent);
  EXPECT_EQ(link.Asked(), HostsOf(kNet0));
  EXPECT_LT(link.Elapsed(), 200ms);
}

}  // namespace
