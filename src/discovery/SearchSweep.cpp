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

void CSearch::SweepThreadProc() {
  const bool interrupted = !SweepNetworks();
  // Before the workers can learn of the end: the last of them may complete the search at once.
  m_window.ReportSweepEnded();
  bool last = false;
  {
    std::lock_guard<std::mutex> lock(m_csPending);
    m_bSweepEnded = true;
    m_bSweepInterrupted = interrupted;
    last = m_nFinishedWorkers == m_nStartedWorkers;
  }
  m_hostQueued.notify_all();
  if (last) CompleteSearch(interrupted);
}

// Round by round: host 1 of every network, one wait, host 2 of every network, and so on. Each
// network gets one request per wait, as a single network does, so that every network the machine
// is on is swept in the time of one; the rate limit stretches a round that holds more requests
// than it allows, so a large target is still asked at most once per wait per network.
bool CSearch::SweepNetworks() {
  CSendRateLimit rate(m_input.sendRate);
  CSweepPacer pacer;
  int swept = 0;
  for (std::size_t round = 0; round < m_input.targets.LongestNetwork(); ++round) {
    if (!SweepRound(round, rate, pacer, swept)) {
      m_window.LogSearchInterrupted();
      return false;
    }
  }
  if (m_input.bFast && !WaitForLateAnswers()) {
    m_window.LogSearchInterrupted();
    return false;
  }
  return true;
}

bool CSearch::SweepRound(std::size_t round, CSendRateLimit& rate, CSweepPacer& pacer, int& swept) {
  const int total = static_cast<int>(m_input.targets.HostCount());
  std::optional<SweepClock::time_point> firstSent;
  std::string firstAddress;
  int asked = 0;
  for (const SAddressRange& network : m_input.targets.Networks()) {
    if (round >= network.Size()) continue;
    if (g_bStopScan) return false;
    m_strCurrentHost = FormatIpv4(network.first + static_cast<Ipv4Address>(round));
    m_window.LogSweptAddress(m_strCurrentHost);
    if (!rate.WaitForTurn(g_bStopScan)) return false;
    const int sent =
        m_udp.SendTo(g_nbstatRequest, kNbstatRequestSize, kNodeStatusPort, m_strCurrentHost);
    if (sent == static_cast<int>(kNbstatRequestSize) && !firstSent) {
      firstSent = SweepClock::now();
      firstAddress = m_strCurrentHost;
    }
    ++asked;
  }
  // A round whose requests all failed has nothing to wait for.
  if (firstSent && !m_input.bFast) {
    const int wait = m_waitForTesting ? m_waitForTesting(firstAddress) : m_input.waitMilliseconds;
    WaitForReply(*firstSent, wait, pacer);
  } else {
    pacer.SkipWait();
  }
  swept += asked;
  m_window.ReportSweepProgress(swept, total);
  return true;
}

void CSearch::WaitForReply(SweepClock::time_point firstSent, int waitMilliseconds,
                           CSweepPacer& pacer) {
  const SweepClock::time_point deadline =
      pacer.StartWait(firstSent, std::chrono::milliseconds(std::max(waitMilliseconds, 0)));
  const bool answered = g_hReplyEvent.WaitUntil(deadline);
  g_hReplyEvent.Reset();
  pacer.EndWait(answered);
}

bool CSearch::WaitForLateAnswers() {
  const SweepClock::time_point deadline =
      SweepClock::now() + std::chrono::milliseconds(kLateAnswerWaitMilliseconds);
  // Each answer wakes the wait; only the stop (or Shutdown, which also sets the event) ends it.
  while (SweepClock::now() < deadline) {
    if (g_bStopScan) return false;
    g_hReplyEvent.WaitUntil(deadline);
    g_hReplyEvent.Reset();
  }
  return !g_bStopScan;
}
