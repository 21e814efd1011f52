#include <system_error>

#include "NbstatRequest.h"
#include "Search.h"
#include "SearchWindow.h"
#include "UdpSocket.h"

namespace {
constexpr unsigned short kNodeStatusPort = 137;
}  // namespace

void CSearch::SweepThreadProc() {
  for (const std::string& prefix : m_prefixes) {
    for (int host = kFirstSweptHost; host <= kLastSweptHost; ++host) {
      if (g_bStopScan) {
        m_window.LogLine(kSearchInterrupted);
        EndSearch();
        return;
      }
      m_strCurrentHost = prefix + "." + std::to_string(host);
      m_window.LogLine(m_strCurrentHost);
      const int sent =
          m_udp.SendTo(g_nbstatRequest, kNbstatRequestSize, kNodeStatusPort, m_strCurrentHost);
      const int waitMilliseconds = m_window.GetWaitMilliseconds();
      if (sent == static_cast<int>(kNbstatRequestSize)) {
        g_hReplyEvent.Wait(waitMilliseconds);
        g_hReplyEvent.Reset();
      }
    }
  }
  StartProbeWorkers();
}

void CSearch::StartProbeWorkers() {
  int started = 0;
  {
    // Held while starting, so that no worker can count itself finished before the total is known.
    std::lock_guard<std::mutex> lock(m_csPending);
    m_nFinishedWorkers = 0;
    for (int i = 0; i < PROBE_WORKER_COUNT && !m_bShutdown; ++i) {
      try {
        m_workerThreads.emplace_back(&CSearch::ProbeThreadProc, this);
        ++started;
      } catch (const std::system_error&) {
        // The others still share the queue; completion waits only for the ones that run.
      }
    }
    m_nStartedWorkers = started;
  }
  if (started == 0 && !m_bShutdown) FinishSearch();
}
