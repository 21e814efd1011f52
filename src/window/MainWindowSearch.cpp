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

void CMainWindowLogic::ReportSweepProgress(int swept, int total) {
  m_sweepProgress.Report(swept, total);
}

void CMainWindowLogic::ReportSweepEnded() {
  m_sweepProgress.ReportEnded();
}

void CMainWindowLogic::ReportServerFound(const SFoundServer& server) {
  OnUi([&] { OnServerFound(server.url); });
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
