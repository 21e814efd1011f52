#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "SweepTargets.h"

using SweepClock = std::chrono::steady_clock;

// How long the sweep listens after its last round, and after how long an address that has not
// answered is asked a third time: a margin over the slowest answer seen, within these bounds. The
// longest covers an answer whose link-address resolution lost a frame on a slow link: the kernel
// asks again after a second, and the answer comes some 1.6 s after its request.
inline constexpr std::chrono::milliseconds kShortestAnswerTime{200};
inline constexpr std::chrono::milliseconds kLongestAnswerTime{2000};
// A lost frame of link-address resolution holds an address's requests until the kernel asks
// again, a second later; their answers come that much after the link's answer time.
inline constexpr std::chrono::milliseconds kResolutionRetry{1000};
// The most requests one address gets in a search: the first, and two more while it is silent.
inline constexpr int kMostAsksPerAddress = 3;

// One request of the sweep: the address, and which of its requests this is (1: the first).
struct SSweepRequest {
  Ipv4Addr address = 0;
  int ask = 1;
  bool operator==(const SSweepRequest&) const = default;
};

// Who the sweep asks when, decided without a clock or a socket of its own: the times are handed
// in. The first request to every address goes in its round, host 1 of every network, host 2 of
// every network and so on, as the sweep has always sent them. An address that has not answered
// is asked again, at most twice: the second time a round after the first, so that one lost
// datagram, a request or its answer, does not lose a host; the third time once the answer time
// (a margin over the slowest answer seen) has passed since the second. Each network gets at most
// one such request in a round beside its first one, so that no network gets more than two
// requests per wait, and second requests go before third ones; after the last round it gets at
// most two per round. A request again goes only to an address not heard from when it is sent.
//
// Within that pace there is room for a third request only where a host answered. When the
// answers show that the link loses datagrams (a host asked twice answered one request and not
// the other), the sweep gives every silent address its third request after the last round
// (AskEverySilentAddressAgain).
class CSweepSchedule {
 public:
  explicit CSweepSchedule(const CSweepTargets& targets);

  // The requests of the pass's round `round`: the first request of host `round` of every network
  // that has one, in the networks' order, then at most one request again per network that is due.
  std::vector<SSweepRequest> PassRound(std::size_t round, SweepClock::time_point now);
  // A round after the pass: at most two requests again per network that are due now; a third
  // request only when its answer can still come before tailEnd (the second ones go in any case:
  // the tail waits for them).
  std::vector<SSweepRequest> TailRound(SweepClock::time_point now, SweepClock::time_point tailEnd);

  // The request went out at `when` (a request that could not be sent is not reported).
  void Sent(const SSweepRequest& request, SweepClock::time_point when);
  // The address answered at `when`; ask is the request the answer names (1 to 3), 0 when it does
  // not say. It is not asked again, and the time the answer took counts for the answer time.
  void Heard(Ipv4Addr address, SweepClock::time_point when, int ask);

  // True when some host asked twice answered only one of the two requests, though both are
  // older than the answer time: the link lost a request or an answer. Once seen, it stays seen.
  bool LossSeen(SweepClock::time_point now);
  // From now on the third requests are awaited like the others (TailEnd).
  void AskEverySilentAddressAgain() { m_bAwaitThirds = true; }
  // True while some silent address is still to get a request again.
  bool AsksPending();

  // A margin over the slowest answer heard so far, from the request it answered (its address's
  // first when it does not say), between kShortestAnswerTime and kLongestAnswerTime.
  SweepClock::duration AnswerTime() const;
  // When the listening that begins at passEnd (the end of the last round's wait) ends: the answer
  // time after the latest request awaited (the first and second ones; the third ones too once
  // every silent address is asked again), not before passEnd, and never more than
  // kLongestAnswerTime after it; passEnd itself when no request went out. Once the link was seen
  // to lose (LossSeen), it also waits out a resolution retry and the answer time after the last
  // first request.
  SweepClock::time_point TailEnd(SweepClock::time_point passEnd) const;

 private:
  // Milliseconds since the sweep's first round began: a million hosts cost a few dozen megabytes.
  struct SHost {
    std::uint32_t askedAt[kMostAsksPerAddress] = {};
    std::uint8_t asks = 0;
    std::uint8_t answered = 0;  // bit n: an answer to request n (bit 0: one that did not say)
  };
  struct SNetwork {
    SAddressRange hosts;
    std::size_t firstIndex = 0;  // of its hosts in m_hosts
    // Hosts asked once, then twice, in the order asked: the candidates for their next request.
    std::deque<std::size_t> askedOnce;
    std::deque<std::size_t> askedTwice;
  };

  // The host that network should ask again now, if any (a third request only when thirds);
  // hosts heard from meanwhile drop out.
  bool NextAgain(SNetwork& network, SweepClock::time_point now, bool thirds, std::size_t& host);
  SSweepRequest RequestAgain(const SNetwork& network, std::size_t host) const;
  // The address's network and its place in m_hosts; false for an address the sweep does not ask.
  bool Locate(Ipv4Addr address, std::size_t& network, std::size_t& index) const;
  std::uint32_t Since(SweepClock::time_point when) const;

  std::vector<SNetwork> m_networks;
  std::vector<SHost> m_hosts;
  std::vector<SAddressRange> m_byAddress;  // the networks sorted, with their index, for Locate
  std::vector<std::size_t> m_byAddressNetwork;
  bool m_started = false;
  SweepClock::time_point m_start{};
  // The pass's current round; a second request waits until a later one. After the pass: past all.
  std::size_t m_round = 0;
  std::uint32_t m_slowestAnswer = 0;
  bool m_bAnySent = false;
  bool m_bAwaitThirds = false;
  bool m_bLossSeen = false;
  std::uint32_t m_lastAwaitedAsk = 0;
  std::uint32_t m_lastFirstAsk = 0;
};
