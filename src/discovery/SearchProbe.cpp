#include <string>
#include <vector>

#include "ConfigStore.h"
#include "ProbeServer.h"
#include "Search.h"
#include "SearchWindow.h"

SFoundServer FindServer(const std::string& address, CProbeAbort* abort) {
  for (const std::string& url :
       {"http://" + address + "/tarvolo", "http://" + address + ":81/tarvolo"}) {
    std::string versionFile = ProbeServer(url + "/version.txt", "", kProbeTimeoutSeconds, abort);
    if (!versionFile.empty()) return {url, std::move(versionFile), {}};
  }
  return {};
}

CSearch::SPendingHost CSearch::PopPendingHost() {
  std::unique_lock<std::mutex> lock(m_csPending);
  // Bounded by the sweep: it ends after its last address, at a stop and at Shutdown.
  m_hostQueued.wait(lock,
                    [this] { return m_bShutdown || m_bSweepEnded || !m_pendingHosts.empty(); });
  if (m_bShutdown || m_bSweepInterrupted || m_pendingHosts.empty()) return {};
  SPendingHost host = std::move(m_pendingHosts.front());
  m_pendingHosts.pop_front();
  return host;
}

void CSearch::ProbeThreadProc() {
  for (SPendingHost host = PopPendingHost(); !host.address.empty(); host = PopPendingHost()) {
    SFoundServer server = FindServer(host.address, &m_probeAbort);
    if (server.url.empty()) continue;
    server.host = std::move(host.identity);
    {
      std::lock_guard<std::mutex> lock(m_csPending);
      m_found.push_back(server.url);
    }
    m_window.ReportServerFound(server);
  }
  bool last = false;
  bool sweepInterrupted = false;
  {
    std::lock_guard<std::mutex> lock(m_csPending);
    ++m_nFinishedWorkers;
    last = m_bSweepEnded && m_nFinishedWorkers == m_nStartedWorkers;
    sweepInterrupted = m_bSweepInterrupted;
  }
  if (last) CompleteSearch(sweepInterrupted);
}

void CSearch::CompleteSearch(bool sweepInterrupted) {
  if (m_bShutdown) return;
  if (sweepInterrupted) {
    EndSearch();  // a stopped search saves and opens nothing
  } else {
    FinishSearch();
  }
}

void CSearch::FinishSearch() {
  std::vector<std::string> found;
  {
    // Every worker has ended: nothing is added any more. Newest first, as the list shows them.
    std::lock_guard<std::mutex> lock(m_csPending);
    found.assign(m_found.rbegin(), m_found.rend());
  }

  ConfigStore* store = GetConfigStore();
  if (store != nullptr) {
    store->m_serverUrls.clear();
    // A search that found nothing keeps the servers of the last one that did.
    if (!found.empty()) {
      store->m_serverUrls = found;
      store->Save();
    }
  }
  m_window.ShowSearchFinished(found);
  EndSearch();
}
