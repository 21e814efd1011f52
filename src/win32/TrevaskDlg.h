#pragma once

#include <cstdint>
#include <string>

#include "MainWindowLogic.h"
#include "ProgramLife.h"
#include "RememberedServers.h"
#include "SearchProgress.h"
#include "UiThreadCall.h"
#include "WindowView.h"
#include "WindowsHeaders.h"
#include "resource.h"

// The search socket has a datagram (or a receive error) pending.
inline constexpr UINT WM_UDP_NOTIFY = WM_APP + 2;

// The program's only window, dialog template 102, on Win32: draws what the window's rules
// (CMainWindowLogic) decide and turns its messages into calls of them. Other threads reach the
// controls only through RunOnUiThread, whose wait closing the window cancels.
class CTREVASKDlg : public IMainWindow, private IWindowView {
 public:
  // probe asks a remembered server whether it still answers.
  explicit CTREVASKDlg(ServerProbe probe = nullptr);
  ~CTREVASKDlg() override;
  CTREVASKDlg(const CTREVASKDlg&) = delete;
  CTREVASKDlg& operator=(const CTREVASKDlg&) = delete;

  // Runs the window modally until it ends; its end code (IDOK, IDCANCEL), or -1.
  INT_PTR DoModal(HWND parent = nullptr);
  // Opens the window without a loop of its own (the caller pumps the messages); null on failure.
  HWND Create(HWND parent = nullptr);
  HWND GetSafeHwnd() const { return m_hWnd; }
  HWND GetDlgItem(int id) const;
  // True once Enter, Escape or the close box has ended the window.
  bool IsEnded() const { return m_bEnded; }
  // True once every remembered server has been probed and each live one listed (unless a search
  // cleared the list first).
  bool RememberedServersProbed() const { return m_logic.RememberedServersProbed(); }
  CMainWindowLogic& Logic() { return m_logic; }
  // Stops and joins every search thread and the remembered servers' probe; afterwards no thread
  // touches the window. Idempotent.
  void ShutdownSearch() override;

  // The handlers, in the order the window's messages are dispatched to them.
  BOOL OnInitDialog();
  void OnPaint();
  HICON OnQueryDragIcon();
  void OnStartSearch();
  // The start address read from its control; the end address follows it.
  void OnFieldChangedIpStart();
  void OnStopSearch();
  void OnHelpPage();
  void OnDblclkServerList();

 private:
  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // The message map; false leaves the message to the dialog defaults.
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result);
  bool OnCommand(WPARAM wParam);
  bool OnNotify(const NMHDR& header);
  // Which command Enter gives: the focused push button's, or "no default", for which the dialog
  // manager gives OK.
  LRESULT OnGetDefId();
  // Enter, Escape and the close box: the search is stopped and joined, nothing saved or opened.
  void OnEnd(int result);
  void SetUpServerList();
  // The server list's columns for its DPI, font and width as they are now.
  void FitServerListColumns();
  // The window moved to a screen of another DPI: suggested is where and how big it should be.
  void OnDpiChanged(const RECT& suggested);
  // IWindowView: the socket's datagrams come as WM_UDP_NOTIFY, once the window exists (the
  // construction binds the socket before; the window's initialisation then watches it).
  void WatchSocket() override;
  // The socket has datagrams waiting: each is handed to the search's receive handler.
  void OnUdpNotify();
  HWND ServerList() const { return GetDlgItem(IDC_SERVER_LIST); }

  // IWindowView
  bool RunOnUiThread(const std::function<void()>& call) override;
  void CancelUiThreadCalls() override;
  void InsertRow(int row, const std::string& address, const std::string& action) override;
  void DeleteAllRows() override;
  int FirstSelectedRow() override;
  void InsertLogLine(const std::string& line) override;
  void ClearLog() override;
  void ShowAddress(int id, std::uint32_t address) override;
  void SetWaitRange(int minimum, int maximum, int position) override;
  int WaitPosition() override;
  void EnableControl(int id, bool enable) override;
  int FocusedControl() override;
  void FocusControl(int id) override;
  void ShowProgress(const SSearchProgressView& progress) override;
  void CentreWindow() override;
  void ShowMessage(const std::string& text) override;
  void OpenUrl(const std::string& url) override;

  static constexpr UINT_PTR kProgressTimerId = 1;

  HWND m_hWnd = nullptr;
  bool m_bModal = false;
  bool m_bEnded = false;
  bool m_bProgressTimerSet = false;
  HICON m_hIcon = nullptr;
  CSearchProgress m_progress;
  // Before the logic, which cancels its calls when it shuts down.
  CUiThreadCall m_uiCalls;
  CMainWindowLogic m_logic;
};
