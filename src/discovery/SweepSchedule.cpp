#include "SweepSchedule.h"

#include <algorithm>
#include <numeric>

namespace {

using Milliseconds = std::chrono::milliseconds;

// The answer time: half as long again as the slowest answer, and a little more, so that the
// answers of hosts as slow as the slowest seen, with the jitter of their link, still come in it.
constexpr std::uint32_t kAnswerMarginMs = 50;
constexpr std::uint8_t kAnswerNamedNoRequest = 1;

std::uint32_t ToMs(SweepClock::duration duration) {
  return static_cast<std::uint32_t>(std::chrono::duration_cast<Milliseconds>(duration).count());
}

std::uint8_t AnswerBit(int ask) {
  return static_cast<std::uint8_t>(1u << std::clamp(ask, 0, kMostAsksPerAddress));
}

}  // namespace

CSweepSchedule::CSweepSchedule(const CSweepTargets& targets) {
  std::size_t count = 0;
  for (const SAddressRange& hosts : targets.Networks()) {
    m_networks.push_back({hosts, count, {}, {}});
    count += hosts.Size();
  }
  m_hosts.resize(count);
  m_byAddressNetwork.resize(m_networks.size());
  std::iota(m_byAddressNetwork.begin(), m_byAddressNetwork.end(), std::size_t{0});
  std::sort(m_byAddressNetwork.begin(), m_byAddressNetwork.end(),
            [this](std::size_t a, std::size_t b) {
              return m_networks[a].hosts.first < m_networks[b].hosts.first;
            });
  for (std::size_t network : m_byAddressNetwork) m_byAddress.push_back(m_networks[network].hosts);
}

std::uint32_t CSweepSchedule::Since(SweepClock::time_point when) const {
  return when <= m_start ? 0 : ToMs(when - m_start);
}

bool CSweepSchedule::Locate(Ipv4Addr address, std::size_t& network, std::size_t& index) const {
  const auto after = std::upper_bound(
      m_byAddress.begin(), m_byAddress.end(), address,
      [](Ipv4Addr value, const SAddressRange& range) { return value < range.first; });
  if (after == m_byAddress.begin() || address > std::prev(after)->last) return false;
  network = m_byAddressNetwork[static_cast<std::size_t>(after - m_byAddress.begin()) - 1];
  index = m_networks[network].firstIndex + (address - m_networks[network].hosts.first);
  return true;
}

bool CSweepSchedule::NextAgain(SNetwork& network, SweepClock::time_point now, bool thirds,
                               std::size_t& host) {
  // The second requests first: they are what keeps one lost datagram from losing a host.
  while (!network.askedOnce.empty()) {
    const std::size_t candidate = network.askedOnce.front();
    if (m_hosts[candidate].answered != 0) {
      network.askedOnce.pop_front();
      continue;
    }
    if (candidate - network.firstIndex >= m_round) break;  // asked in this very round
    network.askedOnce.pop_front();
    host = candidate;
    return true;
  }
  const std::uint32_t nowMs = Since(now);
  while (thirds && !network.askedTwice.empty()) {
    const std::size_t candidate = network.askedTwice.front();
    if (m_hosts[candidate].answered != 0) {
      network.askedTwice.pop_front();
      continue;
    }
    if (nowMs < m_hosts[candidate].askedAt[1] + ToMs(AnswerTime())) return false;
    network.askedTwice.pop_front();
    host = candidate;
    return true;
  }
  return false;
}

SSweepRequest CSweepSchedule::RequestAgain(const SNetwork& network, std::size_t host) const {
  return {network.hosts.first + static_cast<Ipv4Addr>(host - network.firstIndex),
          m_hosts[host].asks + 1};
}

std::vector<SSweepRequest> CSweepSchedule::PassRound(std::size_t round,
                                                     SweepClock::time_point now) {
  if (!m_started) {
    m_started = true;
    m_start = now;
  }
  m_round = round;
  std::vector<SSweepRequest> requests;
  for (const SNetwork& network : m_networks) {
    if (round < network.hosts.Size()) {
      requests.push_back({network.hosts.first + static_cast<Ipv4Addr>(round), 1});
    }
  }
  for (SNetwork& network : m_networks) {
    std::size_t host = 0;
    if (NextAgain(network, now, true, host)) requests.push_back(RequestAgain(network, host));
  }
  return requests;
}

std::vector<SSweepRequest> CSweepSchedule::TailRound(SweepClock::time_point now,
                                                     SweepClock::time_point tailEnd) {
  m_round = m_hosts.size() + 1;
  // A third request whose answer would come after the tail only costs the network a datagram.
  const bool thirdsInTime = now + AnswerTime() <= tailEnd;
  std::vector<SSweepRequest> requests;
  for (SNetwork& network : m_networks) {
    for (int slot = 0; slot < 2; ++slot) {
      std::size_t host = 0;
      if (!NextAgain(network, now, thirdsInTime, host)) break;
      requests.push_back(RequestAgain(network, host));
    }
  }
  return requests;
}

void CSweepSchedule::Sent(const SSweepRequest& request, SweepClock::time_point when) {
  std::size_t network = 0;
  std::size_t index = 0;
  if (!Locate(request.address, network, index)) return;
  SHost& host = m_hosts[index];
  if (host.asks >= kMostAsksPerAddress) return;
  const std::uint32_t at = Since(when);
  host.askedAt[host.asks++] = at;
  if (host.asks == 1) m_lastFirstAsk = std::max(m_lastFirstAsk, at);
  // The tail waits for the answers of the first and second requests; of the third only when
  // every silent address is asked a third time.
  if (host.asks <= 2 || m_bAwaitThirds) {
    m_bAnySent = true;
    m_lastAwaitedAsk = std::max(m_lastAwaitedAsk, at);
  }
  if (host.answered != 0 || host.asks >= kMostAsksPerAddress) return;
  SNetwork& hosts = m_networks[network];
  (host.asks == 1 ? hosts.askedOnce : hosts.askedTwice).push_back(index);
}

void CSweepSchedule::Heard(Ipv4Addr address, SweepClock::time_point when, int ask) {
  std::size_t network = 0;
  std::size_t index = 0;
  if (!Locate(address, network, index)) return;
  SHost& host = m_hosts[index];
  if (host.asks == 0) return;  // it was not asked: an answer to nobody's request tells nothing
  const bool known = ask >= 1 && ask <= host.asks;
  const std::uint8_t bit = known ? AnswerBit(ask) : kAnswerNamedNoRequest;
  if ((host.answered & bit) != 0) return;
  host.answered |= bit;
  // From the request it answers; an answer read before that request was noted took no time.
  const std::uint32_t at = Since(when);
  const std::uint32_t asked = host.askedAt[known ? ask - 1 : 0];
  if (at > asked) m_slowestAnswer = std::max(m_slowestAnswer, at - asked);
}

bool CSweepSchedule::LossSeen(SweepClock::time_point now) {
  if (m_bLossSeen) return true;
  const std::uint32_t nowMs = Since(now);
  const std::uint32_t answerMs = ToMs(AnswerTime());
  const std::uint8_t both = AnswerBit(1) | AnswerBit(2);
  // A host asked twice answers both requests over a link that loses nothing; one of the two
  // answered and not the other, once both had their time, is a datagram the link lost.
  m_bLossSeen = std::any_of(m_hosts.begin(), m_hosts.end(), [&](const SHost& host) {
    const std::uint8_t pair = host.answered & both;
    return host.asks >= 2 && pair != 0 && pair != both && nowMs >= host.askedAt[1] + answerMs;
  });
  return m_bLossSeen;
}

bool CSweepSchedule::AsksPending() {
  bool pending = false;
  for (SNetwork& network : m_networks) {
    // Hosts heard from meanwhile drop out; a host left in front is silent.
    for (std::deque<std::size_t>* queue : {&network.askedOnce, &network.askedTwice}) {
      while (!queue->empty() && m_hosts[queue->front()].answered != 0) queue->pop_front();
      pending = pending || !queue->empty();
    }
  }
  return pending;
}

SweepClock::duration CSweepSchedule::AnswerTime() const {
  const std::uint32_t margin = m_slowestAnswer / 2 + kAnswerMarginMs;
  const auto answerTime = Milliseconds(m_slowestAnswer + margin);
  return std::clamp<SweepClock::duration>(answerTime, kShortestAnswerTime, kLongestAnswerTime);
}

SweepClock::time_point CSweepSchedule::TailEnd(SweepClock::time_point passEnd) const {
  if (!m_bAnySent) return passEnd;  // nothing went out: nothing can answer
  SweepClock::time_point afterLastAwaited = m_start + Milliseconds(m_lastAwaitedAsk) + AnswerTime();
  if (m_bLossSeen) {
    afterLastAwaited = std::max(
        afterLastAwaited, m_start + Milliseconds(m_lastFirstAsk) + kResolutionRetry + AnswerTime());
  }
  return std::clamp(afterLastAwaited, passEnd, passEnd + kLongestAnswerTime);
}
