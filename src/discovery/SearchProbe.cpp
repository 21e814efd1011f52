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
    if (!versionFile.empty()) return {url, std::move(versionFile)};
  }
  return {};
}

std::string CSearch::PopPendingHost() {
  std::unique_lock<std::mutex> lock(m_csPending);
  // Bounded by the sweep: it ends after its last address, at a stop and at Shutdown.
  m_hostQueued.wait(lock,
                    [this] { return m_bShutdown || m_bSweepEnded || !m_pendingHosts.empty(); });
  if (m_bShutdown || m_bSweepInterrupted || m_pendingHosts.empty()) return {};
  std::string host = m_pendingHosts.front();
  m_pendingHosts.pop_front();
  return host;
}

void CSearch::ProbeThreadProc() {
  for (std::string host = PopPendingHost(); !host.empty(); host = PopPendingHost()) {
    const SFoundServer server = FindServer(host, &m_probeAbort);
    if (!server.url.empty()) m_window.ReportServerFound(server.url, server.versionFile);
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
  const std::vector<std::string> found = m_window.GetFoundServers();
  // A cancelled window answers no servers; taking that for the result would wipe conf.dat.
  if (m_bShutdown) return;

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
