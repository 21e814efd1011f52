// The window as the search sees it: every call runs on the window's thread through m_uiCalls.

#include <algorithm>
#include <iterator>

#include "MessageBox.h"
#include "ServerListView.h"
#include "ShellOpen.h"
#include "TrevaskDlg.h"
#include "WideText.h"

namespace {
// In the order the search controls are switched, the stop button last.
constexpr int kSearchControls[] = {IDC_START_SEARCH, IDC_TIMEOUT_EDIT, IDC_TIMEOUT_SPIN,
                                   IDC_IP_START, IDC_IP_END};
}  // namespace

void CTREVASKDlg::LogLine(const std::string& line) {
  m_uiCalls.Run([&] {
    const std::wstring text = ToWide(line);
    SendMessageW(GetDlgItem(IDC_LOG), LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  });
}

void CTREVASKDlg::ClearLog() {
  m_uiCalls.Run([&] { SendMessageW(GetDlgItem(IDC_LOG), LB_RESETCONTENT, 0, 0); });
}

void CTREVASKDlg::SetStartAddress(std::uint32_t address) {
  m_uiCalls.Run([&] { SendMessageW(GetDlgItem(IDC_IP_START), IPM_SETADDRESS, 0, address); });
}

int CTREVASKDlg::GetWaitMilliseconds() {
  int milliseconds = 0;
  m_uiCalls.Run([&] {
    milliseconds = static_cast<int>(SendMessageW(GetDlgItem(IDC_TIMEOUT_SPIN), UDM_GETPOS32, 0, 0));
  });
  return milliseconds;
}

void CTREVASKDlg::SetSearchControlsIdle(bool idle) {
  m_uiCalls.Run([&] {
    if (!idle) {
      m_focusBeforeSearch = GetFocus();
      MoveFocusOffSearchControls();
    }
    for (int id : kSearchControls) EnableControl(id, idle);
    EnableControl(IDC_STOP_SEARCH, !idle);
    // The control that had the focus gets it back with the others (so Enter starts the next
    // search), unless the user has put it elsewhere meanwhile.
    if (!idle) {
      m_focusDuringSearch = GetFocus();
    } else if (m_focusBeforeSearch != nullptr && GetFocus() == m_focusDuringSearch &&
               IsWindowEnabled(m_focusBeforeSearch)) {
      SendMessageW(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(m_focusBeforeSearch), TRUE);
    }
    ShowSearchProgress(!idle);
  });
}

void CTREVASKDlg::MoveFocusOffSearchControls() {
  const auto isSearchControl = [this](HWND control) {
    return std::any_of(std::begin(kSearchControls), std::end(kSearchControls),
                       [&](int id) { return control != nullptr && GetDlgItem(id) == control; });
  };
  const HWND focus = GetFocus();
  if (!isSearchControl(focus)) return;
  // A disabled control loses the focus to nobody, and Enter would then reach no control at all;
  // the next tab stop takes it, as the user's Tab would (normally the server list).
  HWND next = focus;
  for (int step = 0; step < static_cast<int>(std::size(kSearchControls)) + 1; ++step) {
    next = GetNextDlgTabItem(m_hWnd, next, FALSE);
    if (next == nullptr || next == focus) return;
    if (!isSearchControl(next)) {
      SendMessageW(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(next), TRUE);
      return;
    }
  }
}

void CTREVASKDlg::ShowSearchProgress(bool show) {
  if (show) {
    m_sweepProgress.Reset();
    UpdateSearchProgress();
    SetTimer(m_hWnd, kProgressTimerId, kProgressUpdateMilliseconds, nullptr);
  } else {
    KillTimer(m_hWnd, kProgressTimerId);
  }
  m_progress.Show(show);
}

void CTREVASKDlg::UpdateSearchProgress() {
  m_progress.Update(m_sweepProgress.Swept(), m_sweepProgress.Total(), m_sweepProgress.Ended());
}

void CTREVASKDlg::ReportSweepProgress(int swept, int total) {
  m_sweepProgress.Report(swept, total);
}

void CTREVASKDlg::ReportSweepEnded() {
  m_sweepProgress.ReportEnded();
}

int CTREVASKDlg::GetServerRowCount() {
  int count = 0;
  m_uiCalls.Run([&] { count = ServerListView::RowCount(ServerList()); });
  return count;
}

std::string CTREVASKDlg::GetServerRowText(int row) {
  std::string text;
  m_uiCalls.Run([&] { text = ServerListView::RowText(ServerList(), row); });
  return text;
}

void CTREVASKDlg::DeleteAllServerRows() {
  m_uiCalls.Run([&] {
    // From now on the list is the search's: a remembered server answering late stays out of it.
    m_rememberedRows.Close();
    ServerListView::DeleteAllRows(ServerList());
  });
}

void CTREVASKDlg::InsertServerRow(const std::string& text) {
  m_uiCalls.Run([&] { ServerListView::InsertRowAt(ServerList(), 0, text); });
}

void CTREVASKDlg::ReportServerFound(const std::string& url) {
  // Through the window's own message, so that a server reaches the list one way only.
  m_uiCalls.Run([&] { SendMessageW(m_hWnd, WM_SERVER_FOUND, reinterpret_cast<WPARAM>(&url), 0); });
}

void CTREVASKDlg::OpenUrl(const std::string& url) {
  m_uiCalls.Run([&] { ShellOpen(url); });
}

void CTREVASKDlg::ShowMessage(const std::string& text) {
  m_uiCalls.Run([&] { ShowMessageBox(text, m_hWnd); });
}

void CTREVASKDlg::CancelPendingCalls() {
  m_uiCalls.Cancel();
}
