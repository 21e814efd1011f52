// The window as the search sees it: every call runs on the UI thread through the view, except the
// sweep's progress, which the progress bar's tick reads at its own pace.
#include <string>
#include <vector>

#include "MainWindowLogic.h"
#include "WindowTexts.h"
#include "WindowView.h"

void CMainWindowLogic::ShowSearchStarted() {
  OnUi([this] {
    SetSearchControlsIdle(false);
    m_view.ClearLog();
    m_servers.ShowSearching();
  });
}

void CMainWindowLogic::ShowNoLocalAddress() {
  OnUi([this] { m_view.ShowMessage(kNoLocalAddress); });
}

void CMainWindowLogic::LogSweptAddress(const std::string& address) {
  OnUi([&] { m_view.InsertLogLine(address); });
}

void CMainWindowLogic::LogSearchInterrupted() {
  OnUi([this] { m_view.InsertLogLine(kSearchInterrupted); });
}

int CMainWindowLogic::GetWaitMilliseconds() {
  int milliseconds = 0;
  OnUi([&] { milliseconds = m_view.WaitPosition(); });
  return milliseconds;
}

void CMainWindowLogic::ReportSweepProgress(int swept, int total) {
  m_sweepProgress.Report(swept, total);
}

void CMainWindowLogic::ReportSweepEnded() {
  m_sweepProgress.ReportEnded();
}

void CMainWindowLogic::ReportServerFound(const std::string& url, const std::string&) {
  OnUi([&] { OnServerFound(url); });
}

std::vector<std::string> CMainWindowLogic::GetFoundServers() {
  std::vector<std::string> found;
  OnUi([&] { found = m_servers.FoundServers(); });
  return found;
}

void CMainWindowLogic::ShowSearchFinished(const std::vector<std::string>& found) {
  OnUi([&] {
    if (found.empty()) {
      m_servers.ShowNothingFound();
    } else if (found.size() == 1) {
      m_view.OpenUrl(found.front());  // the lone server needs no choosing
    }
    m_view.InsertLogLine(kSearchComplete);
  });
}

void CMainWindowLogic::ShowSearchEnded() {
  OnUi([this] { SetSearchControlsIdle(true); });
}

void CMainWindowLogic::CancelPendingCalls() {
  m_view.CancelUiThreadCalls();
}
