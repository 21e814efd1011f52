#include "Sweep.h"

#include <algorithm>

namespace {
// The longest the sweep sleeps for its send turn before it looks at the stop again.
constexpr auto kLongestTurnSleep = std::chrono::milliseconds(100);
}  // namespace

CSweep::CSweep(const CSweepTargets& targets, int sendRate, bool fast, ISweepIo& io)
    : m_targets(targets), m_bFast(fast), m_io(io), m_schedule(targets), m_rate(sendRate) {}

ESweepEnd CSweep::Run() {
  const int total = static_cast<int>(m_targets.HostCount());
  int swept = 0;
  std::chrono::milliseconds wait{0};
  for (std::size_t round = 0; round < m_targets.LongestNetwork(); ++round) {
    NoteAnswers();
    const std::vector<SSweepRequest> requests = m_schedule.PassRound(round, m_io.Now());
    std::optional<SweepClock::time_point> firstSent;
    Ipv4Addr opening = 0;
    if (!SendRound(requests, firstSent, opening)) return ESweepEnd::kStopped;
    wait = m_io.RoundWait(opening);
    // A round whose requests all failed has nothing to wait for.
    if (firstSent && !m_bFast) {
      WaitAfterRound(*firstSent, wait);
    } else {
      m_pacer.SkipWait();
    }
    swept += static_cast<int>(std::count_if(requests.begin(), requests.end(),
                                            [](const SSweepRequest& r) { return r.ask == 1; }));
    m_io.ReportProgress(swept, total);
  }
  // Nothing to listen for: a failure of the socket or the network, not a search that found none.
  if (!m_bSentAny) return ESweepEnd::kNothingSent;
  m_io.EnteringTail();
  NoteAnswers();
  if (m_schedule.LossSeen(m_io.Now()) && !AskSilentAgain(wait)) return ESweepEnd::kStopped;
  return ListenInTail(wait) ? ESweepEnd::kDone : ESweepEnd::kStopped;
}

bool CSweep::SendRound(const std::vector<SSweepRequest>& requests,
                       std::optional<SweepClock::time_point>& firstSent, Ipv4Addr& opening) {
  for (const SSweepRequest& request : requests) {
    // The stop takes effect before the next address; the round's requests again to silent hosts
    // go with the address that opened them.
    if (request.ask == 1) {
      if (m_io.Stopped()) return false;
      m_io.Asking(request.address);
    }
    if (!WaitForTurn()) return false;
    if (!m_io.Send(request.address, request.ask)) continue;
    const SweepClock::time_point sent = m_io.Now();
    m_bSentAny = true;
    m_schedule.Sent(request, sent);
    if (!firstSent) {
      firstSent = sent;
      opening = request.address;
    }
  }
  return true;
}

bool CSweep::WaitForTurn() {
  while (true) {
    const SweepClock::time_point now = m_io.Now();
    const SweepClock::duration wait = m_rate.TimeUntilTurn(now);
    if (wait <= SweepClock::duration::zero()) {
      m_rate.TakeTurn(now);
      return true;
    }
    // Only a wait looks at the stop: a turn that is free goes as the sweep decided it.
    if (m_io.Stopped()) return false;
    m_io.Sleep(std::min<SweepClock::duration>(wait, kLongestTurnSleep));
  }
}

void CSweep::WaitAfterRound(SweepClock::time_point firstSent, std::chrono::milliseconds wait) {
  const SweepClock::time_point deadline =
      m_pacer.StartWait(firstSent, std::max(wait, std::chrono::milliseconds(0)));
  m_pacer.EndWait(m_io.WaitForAnswer(deadline));
}

bool CSweep::SendRoundAgain(SweepClock::time_point tailEnd, std::chrono::milliseconds wait,
                            SweepClock::time_point& nextRound) {
  const SweepClock::time_point now = m_io.Now();
  std::optional<SweepClock::time_point> firstSent;
  Ipv4Addr opening = 0;
  if (!SendRound(m_schedule.TailRound(now, tailEnd), firstSent, opening)) return false;
  nextRound = now + std::max(wait, std::chrono::milliseconds(1));
  return true;
}

bool CSweep::AskSilentAgain(std::chrono::milliseconds wait) {
  m_schedule.AskEverySilentAddressAgain();
  SweepClock::time_point nextRound = m_io.Now();
  while (m_schedule.AsksPending()) {
    NoteAnswers();
    if (m_io.Stopped()) return false;
    if (m_io.Now() >= nextRound) {
      if (!SendRoundAgain(SweepClock::time_point::max(), wait, nextRound)) return false;
      continue;
    }
    m_io.WaitForAnswer(nextRound);
  }
  return !m_io.Stopped();
}

// Rounds at the wait's pace that ask the silent addresses again, however often answers wake the
// sweep in between, until the tail's end; every answer and every request may move that end.
bool CSweep::ListenInTail(std::chrono::milliseconds wait) {
  const SweepClock::time_point passEnd = m_io.Now();
  SweepClock::time_point nextRound = passEnd;
  while (true) {
    NoteAnswers();
    if (m_io.Stopped()) return false;
    const SweepClock::time_point now = m_io.Now();
    if (now >= nextRound) {
      // The answers of the last rounds may show the loss whose lost resolutions the tail waits
      // out; looked for once a round, as it reads every address.
      m_schedule.LossSeen(now);
      if (!SendRoundAgain(m_schedule.TailEnd(passEnd), wait, nextRound)) return false;
      continue;
    }
    const SweepClock::time_point tailEnd = m_schedule.TailEnd(passEnd);
    if (now >= tailEnd) return true;
    m_io.WaitForAnswer(std::min(tailEnd, nextRound));
  }
}

void CSweep::NoteAnswers() {
  for (const ISweepIo::SAnswer& answer : m_io.TakeAnswers()) {
    m_schedule.Heard(answer.address, answer.when, answer.ask);
  }
}
