// The search's sweep: rounds of node-status requests over every network, each round's wait.
#include <algorithm>

#include "LocalNetworks.h"
#include "NbstatRequest.h"
#include "Search.h"
#include "SearchWindow.h"
#include "SweepPacing.h"
#include "UdpSocket.h"

namespace {
constexpr unsigned short kNodeStatusPort = 137;
}  // namespace

void CSearch::SweepThreadProc(SSearchRun& run) {
  const bool interrupted = !SweepNetworks(run);
  // Before the workers can learn of the end: the last of them may complete the search at once.
  m_window.ReportSweepEnded();
  bool last = false;
  {
    std::lock_guard<std::mutex> lock(run.m_csPending);
    run.m_bSweepEnded = true;
    run.m_bSweepInterrupted = interrupted;
    last = run.m_nFinishedWorkers == run.m_nStartedWorkers;
  }
  run.m_hostQueued.notify_all();
  if (last) CompleteSearch(run, interrupted);
}

// Round by round: host 1 of every network, one wait, host 2 of every network, and so on. Each
// network gets one request per wait, as a single network does, so that every network the machine
// is on is swept in the time of one; the rate limit stretches a round that holds more requests
// than it allows, so a large target is still asked at most once per wait per network.
bool CSearch::SweepNetworks(SSearchRun& run) {
  CSendRateLimit rate(run.input.sendRate);
  CSweepPacer pacer;
  int swept = 0;
  bool completed = true;
  for (std::size_t round = 0; completed && round < run.input.targets.LongestNetwork(); ++round) {
    completed = SweepRound(run, round, rate, pacer, swept);
  }
  if (completed && run.input.bFast) completed = WaitForLateAnswers(run);
  if (!completed) OnWindowThread([this] { m_window.LogSearchInterrupted(); });
  return completed;
}

bool CSearch::SweepRound(SSearchRun& run, std::size_t round, CSendRateLimit& rate,
                         CSweepPacer& pacer, int& swept) {
  const int total = static_cast<int>(run.input.targets.HostCount());
  std::optional<SweepClock::time_point> firstSent;
  std::string firstAddress;
  int asked = 0;
  for (const SAddressRange& network : run.input.targets.Networks()) {
    if (round >= network.Size()) continue;
    if (run.m_bStopScan) return false;
    m_strCurrentHost = FormatIpv4(network.first + static_cast<Ipv4Addr>(round));
    OnWindowThread([this] { m_window.LogSweptAddress(m_strCurrentHost); });
    if (!rate.WaitForTurn(run.m_bStopScan)) return false;
    const int sent =
        m_udp.SendTo(g_nbstatRequest, kNbstatRequestSize, kNodeStatusPort, m_strCurrentHost);
    if (sent == static_cast<int>(kNbstatRequestSize) && !firstSent) {
      firstSent = SweepClock::now();
      firstAddress = m_strCurrentHost;
    }
    ++asked;
  }
  // A round whose requests all failed has nothing to wait for.
  if (firstSent && !run.input.bFast) {
    const int wait = m_waitForTesting ? m_waitForTesting(firstAddress) : run.input.waitMilliseconds;
    WaitForReply(run, *firstSent, wait, pacer);
  } else {
    pacer.SkipWait();
  }
  swept += asked;
  m_window.ReportSweepProgress(swept, total);
  return true;
}

void CSearch::WaitForReply(SSearchRun& run, SweepClock::time_point firstSent, int waitMilliseconds,
                           CSweepPacer& pacer) {
  const SweepClock::time_point deadline =
      pacer.StartWait(firstSent, std::chrono::milliseconds(std::max(waitMilliseconds, 0)));
  const bool answered = run.m_hReplyEvent.WaitUntil(deadline);
  run.m_hReplyEvent.Reset();
  pacer.EndWait(answered);
}

bool CSearch::WaitForLateAnswers(SSearchRun& run) {
  const SweepClock::time_point deadline =
      SweepClock::now() + std::chrono::milliseconds(kLateAnswerWaitMilliseconds);
  // Each answer wakes the wait; only the stop (or Shutdown, which also sets the event) ends it.
  while (SweepClock::now() < deadline) {
    if (run.m_bStopScan) return false;
    run.m_hReplyEvent.WaitUntil(deadline);
    run.m_hReplyEvent.Reset();
  }
  return !run.m_bStopScan;
}
