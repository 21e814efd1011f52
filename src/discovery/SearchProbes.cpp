// The search's probe workers: each takes the hosts that answered, one at a time, and asks them for
// the version file; the servers found go to the window in the order it shows them.
#include <string>

#include "ProbeServer.h"
#include "Search.h"
#include "SearchWindow.h"

SFoundServer FindServer(const std::string& address, CProbeAbort* abort) {
  for (const std::string& url :
       {"http://" + address + "/tarvolo", "http://" + address + ":81/tarvolo"}) {
    // A probe whose handshake the link lost is tried once more.
    std::string versionFile =
        ProbeServerPatiently(url + "/version.txt", kProbeTimeoutSeconds, abort);
    if (!versionFile.empty()) return {url, std::move(versionFile), {}};
  }
  return {};
}

CSearch::SPendingHost CSearch::PopPendingHost(SSearchRun& run) {
  std::unique_lock<std::mutex> lock(run.m_csPending);
  // Bounded by the sweep: it ends after its last address, at a stop and at Shutdown.
  run.m_hostQueued.wait(
      lock, [&] { return m_bShutdown || run.m_bSweepEnded || !run.m_pendingHosts.empty(); });
  const bool ranThrough = !run.m_bSweepEnded || run.m_sweepEnd == ESweepEnd::kDone;
  if (m_bShutdown || !ranThrough || run.m_pendingHosts.empty()) return {};
  SPendingHost host = std::move(run.m_pendingHosts.front());
  run.m_pendingHosts.pop_front();
  run.m_hostTaken.notify_one();
  return host;
}

void CSearch::ProbeThreadProc(SSearchRun& run) {
  for (SPendingHost host = PopPendingHost(run); !host.address.empty(); host = PopPendingHost(run)) {
    SFoundServer server = FindServer(host.address, &run.m_probeAbort);
    if (server.url.empty()) continue;
    server.host = std::move(host.identity);
    ShowServerFound(run, server);
  }
  bool last = false;
  ESweepEnd sweepEnd = ESweepEnd::kDone;
  {
    std::lock_guard<std::mutex> lock(run.m_csPending);
    ++run.m_nFinishedWorkers;
    last = run.m_bSweepEnded && run.m_nFinishedWorkers == run.m_nStartedWorkers;
    sweepEnd = run.m_sweepEnd;
  }
  if (last) CompleteSearch(run, sweepEnd);
}

void CSearch::ShowServerFound(SSearchRun& run, const SFoundServer& server) {
  if (m_beforeShowingForTesting) m_beforeShowingForTesting(server.url);
  bool shown = false;
  // The list grows on the window's thread, in the call that shows the server: whichever worker
  // found its server first, the list holds them in the order the user saw them.
  OnWindowThread([&] {
    shown = m_window.ShowServerFound(server);
    if (!shown) return;
    std::lock_guard<std::mutex> lock(run.m_csPending);
    run.m_found.push_back(server.url);
  });
  if (shown) return;
  std::lock_guard<std::mutex> lock(run.m_csPending);
  run.m_bFoundNotShown = true;
}
