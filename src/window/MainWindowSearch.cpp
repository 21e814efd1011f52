// The window as the search sees it: the search makes each call on the UI thread through the view's
// cancellable call, except the sweep's progress, which the progress bar's tick reads at its own
// pace.
#include <functional>
#include <string>
#include <vector>

#include "MainWindowLogic.h"
#include "Search.h"
#include "WindowTexts.h"
#include "WindowView.h"

bool CMainWindowLogic::RunOnWindowThread(const std::function<void()>& call) {
  return m_view.RunOnUiThread(call);
}

void CMainWindowLogic::CancelPendingCalls() {
  m_view.CancelUiThreadCalls();
}

void CMainWindowLogic::ShowSearchStarted() {
  SetSearchControlsIdle(false);
  m_view.ClearLog();
  m_servers.ShowSearching();
}

void CMainWindowLogic::ShowNoLocalAddress() {
  m_view.ShowMessage(kNoLocalAddress);
}

void CMainWindowLogic::LogSweptAddress(const std::string& address) {
  m_view.InsertLogLine(address);
}

void CMainWindowLogic::LogSearchInterrupted() {
  m_view.InsertLogLine(kSearchInterrupted);
}

void CMainWindowLogic::ReportSweepProgress(int swept, int total) {
  m_sweepProgress.Report(swept, total);
}

void CMainWindowLogic::ReportSweepEnded() {
  m_sweepProgress.ReportEnded();
}

bool CMainWindowLogic::ShowServerFound(const SFoundServer& server) {
  m_servers.AddFound(server.url);
  return true;
}

void CMainWindowLogic::ShowSearchFinished(const std::vector<std::string>& found) {
  if (found.empty()) {
    m_servers.ShowNothingFound();
  } else if (found.size() == 1) {
    m_view.OpenUrl(found.front());  // the lone server needs no choosing
  }
  m_view.InsertLogLine(kSearchComplete);
}

void CMainWindowLogic::ShowSearchFailed() {
  m_view.ShowMessage(kNetworkInitFailed);
  m_servers.ShowRowsBeforeSearch();
}

void CMainWindowLogic::ShowSearchEnded() {
  SetSearchControlsIdle(true);
}
