#include <algorithm>

#include "NbstatRequest.h"
#include "Search.h"
#include "SearchWindow.h"
#include "SweepPacing.h"
#include "UdpSocket.h"

namespace {
constexpr unsigned short kNodeStatusPort = 137;
}  // namespace

void CSearch::SweepThreadProc() {
  const bool interrupted = !SweepPrefixes();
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

bool CSearch::SweepPrefixes() {
  const int total = static_cast<int>(m_prefixes.size()) * (kLastSweptHost - kFirstSweptHost + 1);
  int swept = 0;
  CSweepPacer pacer;
  for (const std::string& prefix : m_prefixes) {
    for (int host = kFirstSweptHost; host <= kLastSweptHost; ++host) {
      if (g_bStopScan) {
        m_window.LogSearchInterrupted();
        return false;
      }
      m_strCurrentHost = prefix + "." + std::to_string(host);
      m_window.LogSweptAddress(m_strCurrentHost);
      const int sent =
          m_udp.SendTo(g_nbstatRequest, kNbstatRequestSize, kNodeStatusPort, m_strCurrentHost);
      const int waitMilliseconds = m_window.GetWaitMilliseconds();
      if (sent == static_cast<int>(kNbstatRequestSize)) {
        WaitForReply(waitMilliseconds, pacer);
      } else {
        pacer.SkipWait();
      }
      m_window.ReportSweepProgress(++swept, total);
    }
  }
  return true;
}

void CSearch::WaitForReply(int waitMilliseconds, CSweepPacer& pacer) {
  const SweepClock::time_point deadline =
      pacer.StartWait(SweepClock::now(), std::chrono::milliseconds(std::max(waitMilliseconds, 0)));
  const bool answered = g_hReplyEvent.WaitUntil(deadline);
  g_hReplyEvent.Reset();
  pacer.EndWait(answered);
}
