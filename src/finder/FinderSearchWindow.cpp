#include "FinderSearchWindow.h"

#include "FinderLoop.h"
#include "FinderSearchState.h"

CFinderSearchWindow::CFinderSearchWindow(CFinderSearchState& state, CFinderLoop& loop,
                                         int waitMilliseconds)
    : m_state(state), m_loop(loop), m_waitMilliseconds(waitMilliseconds) {}

bool CFinderSearchWindow::OnMainThread(const std::function<void()>& call) {
  return m_calls.Run(call, [this] { m_loop.Wake(); });
}

void CFinderSearchWindow::RunQueuedCalls() {
  m_calls.RunQueuedCalls();
}

void CFinderSearchWindow::ShowSearchStarted() {}

// The finder checks for a local network before it starts a search.
void CFinderSearchWindow::ShowNoLocalAddress() {}

// A terminal keeps no log.
void CFinderSearchWindow::LogSweptAddress(const std::string&) {}

void CFinderSearchWindow::LogSearchInterrupted() {}

int CFinderSearchWindow::GetWaitMilliseconds() {
  return m_calls.IsCancelled() ? 0 : m_waitMilliseconds;
}

void CFinderSearchWindow::ReportSweepProgress(int swept, int total) {
  m_state.Progress().Report(swept, total);
}

void CFinderSearchWindow::ReportSweepEnded() {
  m_state.Progress().ReportEnded();
}

void CFinderSearchWindow::ReportServerFound(const std::string& url,
                                            const std::string& versionFile) {
  OnMainThread([&] { m_state.ServerFound(url, versionFile); });
}

std::vector<std::string> CFinderSearchWindow::GetFoundServers() {
  std::vector<std::string> found;
  OnMainThread([&] { found = m_state.Found(); });
  return found;
}

// A terminal opens nothing, not even a lone server: the lines are out already.
void CFinderSearchWindow::ShowSearchFinished(const std::vector<std::string>&) {
  OnMainThread([this] { m_state.SearchFinished(); });
}

void CFinderSearchWindow::ShowSearchEnded() {
  OnMainThread([this] { m_state.SearchEnded(); });
}

void CFinderSearchWindow::CancelPendingCalls() {
  m_calls.Cancel();
}
