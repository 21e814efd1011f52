#include "FinderSearchWindow.h"

#include "FinderLoop.h"
#include "FinderSearchState.h"
#include "Search.h"

CFinderSearchWindow::CFinderSearchWindow(CFinderSearchState& state, CFinderLoop& loop)
    : m_state(state), m_loop(loop) {}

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

void CFinderSearchWindow::ReportSweepProgress(int swept, int total) {
  m_state.Progress().Report(swept, total);
}

void CFinderSearchWindow::ReportSweepEnded() {
  m_state.Progress().ReportEnded();
}

void CFinderSearchWindow::ReportServerFound(const SFoundServer& server) {
  OnMainThread([&] { m_state.ServerFound(server); });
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
