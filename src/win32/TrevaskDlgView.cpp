// The window as its rules see it: each call draws what they decided, or reads what the user did.
#include <algorithm>

#include "DialogTemplate.h"
#include "MessageBox.h"
#include "ServerListView.h"
#include "ShellOpen.h"
#include "TrevaskDlg.h"
#include "WideText.h"
#include "WindowSettings.h"

// The calls below send to the controls directly, so a caller on another thread has to wrap them in
// this one.
bool CTREVASKDlg::RunOnUiThread(const std::function<void()>& call) {
  return m_uiCalls.Run(call);
}

void CTREVASKDlg::CancelUiThreadCalls() {
  m_uiCalls.Cancel();
}

void CTREVASKDlg::InsertRow(int row, const std::string& address, const std::string& action) {
  const int inserted = ServerListView::InsertRowAt(ServerList(), row, address);
  // The index the control returned is used, not row: a row past the end is appended, so with 3
  // rows a request for 10 lands at 3.
  if (!action.empty()) ServerListView::SetColumnText(ServerList(), inserted, 1, action);
  // The row may have brought the vertical scroll bar, which narrows the list.
  FitServerListColumns();
}

void CTREVASKDlg::DeleteAllRows() {
  ServerListView::DeleteAllRows(ServerList());
  // Without rows the vertical scroll bar goes, and the action column takes its width back.
  FitServerListColumns();
}

int CTREVASKDlg::FirstSelectedRow() {
  return ServerListView::FirstSelectedRow(ServerList());
}

void CTREVASKDlg::InsertLogLine(const std::string& line) {
  const std::wstring text = ToWide(line);
  SendMessageW(GetDlgItem(IDC_LOG), LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void CTREVASKDlg::ClearLog() {
  SendMessageW(GetDlgItem(IDC_LOG), LB_RESETCONTENT, 0, 0);
}

void CTREVASKDlg::ShowAddress(int id, std::uint32_t address) {
  // The control takes the first field of the address from the highest byte.
  SendMessageW(GetDlgItem(id), IPM_SETADDRESS, 0, static_cast<LPARAM>(address));
}

void CTREVASKDlg::SetWaitRange(int minimum, int maximum, int position) {
  const HWND spin = GetDlgItem(IDC_TIMEOUT_SPIN);
  SendMessageW(spin, UDM_SETRANGE32, static_cast<WPARAM>(minimum), maximum);
  // Set after the range, because the control clamps a position to the range in force.
  SendMessageW(spin, UDM_SETPOS32, 0, position);
}

int CTREVASKDlg::WaitPosition() {
  return static_cast<int>(SendMessageW(GetDlgItem(IDC_TIMEOUT_SPIN), UDM_GETPOS32, 0, 0));
}

void CTREVASKDlg::EnableControl(int id, bool enable) {
  if (HWND control = GetDlgItem(id)) EnableWindow(control, enable ? TRUE : FALSE);
}

int CTREVASKDlg::FocusedControl() {
  const HWND focus = GetFocus();
  // Without the m_hWnd test, a focused window that has no parent would match a null m_hWnd below.
  if (focus == nullptr || m_hWnd == nullptr) return kIdNone;
  if (GetParent(focus) == m_hWnd) return GetDlgCtrlID(focus);
  // The fields of an address control are windows of their own, inside it.
  const HWND parent = GetParent(focus);
  if (parent != nullptr && GetParent(parent) == m_hWnd) return GetDlgCtrlID(parent);
  return kIdNone;
}

void CTREVASKDlg::FocusControl(int id) {
  if (HWND control = GetDlgItem(id)) {
    // Unlike a bare SetFocus, this message also updates which button is drawn as the default; TRUE
    // says that wParam is a window handle.
    SendMessageW(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
  }
}

void CTREVASKDlg::ShowProgress(const SSearchProgressView& progress) {
  m_progress.Show(progress);
  // Setting a running timer again would restart its interval, so it is set only while the flag is
  // false. A failed SetTimer leaves the flag false, and the next visible call tries again.
  if (progress.visible && !m_bProgressTimerSet) {
    m_bProgressTimerSet =
        SetTimer(m_hWnd, kProgressTimerId, kProgressTickMilliseconds, nullptr) != 0;
  } else if (!progress.visible && m_bProgressTimerSet) {
    KillTimer(m_hWnd, kProgressTimerId);
    m_bProgressTimerSet = false;
  }
}

void CTREVASKDlg::CentreWindow() {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (!GetMonitorInfoW(MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST), &monitor)) return;
  RECT window{};
  GetWindowRect(m_hWnd, &window);
  // Across a work area from 1920 to 3840, a window 800 wide goes to 1920 + 560 = 2480; one 2000
  // wide would get 1880 and is held at 1920.
  const RECT& work = monitor.rcWork;
  // A window larger than the work area keeps its caption on the screen.
  const int x =
      std::max(work.left, work.left + (work.right - work.left - (window.right - window.left)) / 2);
  const int y =
      std::max(work.top, work.top + (work.bottom - work.top - (window.bottom - window.top)) / 2);
  SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CTREVASKDlg::ShowMessage(const std::string& text) {
  ShowMessageBox(text, m_hWnd);
}

void CTREVASKDlg::OpenUrl(const std::string& url) {
  ShellOpen(url);
}
