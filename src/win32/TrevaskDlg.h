#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

#include "RememberedRowOrder.h"
#include "RememberedServers.h"
#include "Search.h"
#include "SearchProgress.h"
#include "SearchWindow.h"
#include "SweepProgress.h"
#include "UdpSocket.h"
#include "UiThreadCall.h"
#include "WindowsHeaders.h"
#include "resource.h"

// A probe worker found a server: wParam points to a std::string holding its URL, lParam is 0; sent,
// so the string lives while the handler runs. The handler returns 1.
inline constexpr UINT WM_SERVER_FOUND = WM_USER + 3000;
// The search socket has a datagram (or a receive error) pending.
inline constexpr UINT WM_UDP_NOTIFY = WM_APP + 2;

// The program's only window, dialog template 102: lists the servers, runs the search and opens a
// chosen server. Search threads reach the controls only through the ISearchWindow calls, each run
// on the window's thread while the calling thread waits; the wait is one that closing the window
// cancels.
class CTREVASKDlg : public ISearchWindow {
 public:
  // probe asks a remembered server whether it still answers.
  explicit CTREVASKDlg(ServerProbe probe = ProbeRememberedServer);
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
  bool RememberedServersProbed() const { return m_bRememberedServersProbed; }
  // Stops and joins every search thread and the remembered servers' probe; afterwards no thread
  // touches the window. Idempotent.
  void ShutdownSearch();

  // The handlers, in the order the window's messages are dispatched to them.
  BOOL OnInitDialog();
  void OnPaint();
  HICON OnQueryDragIcon();
  void OnStartSearch();
  void OnFieldChangedIpStart();
  void OnStopSearch();
  void OnHelpPage();
  void OnDblclkServerList();
  // Lists the server whose URL wParam points to; always 1.
  LRESULT OnServerFound(WPARAM wParam, LPARAM lParam);

  // ISearchWindow
  void LogLine(const std::string& line) override;
  void ClearLog() override;
  void SetStartAddress(std::uint32_t address) override;
  int GetWaitMilliseconds() override;
  void SetSearchControlsIdle(bool idle) override;
  int GetServerRowCount() override;
  std::string GetServerRowText(int row) override;
  void DeleteAllServerRows() override;
  void InsertServerRow(const std::string& text) override;
  void ReportSweepProgress(int swept, int total) override;
  void ReportSweepEnded() override;
  void ReportServerFound(const std::string& url) override;
  void OpenUrl(const std::string& url) override;
  void ShowMessage(const std::string& text) override;
  void CancelPendingCalls() override;

 private:
  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // The message map; false leaves the message to the dialog defaults.
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result);
  bool OnCommand(WPARAM wParam);
  bool OnNotify(const NMHDR& header);
  // Which command Enter gives: the focused push button's, else OK.
  LRESULT OnGetDefId() const;
  // Enter, Escape and the close box: the search is stopped and joined, nothing saved or opened.
  void OnEnd(int result);
  void CreateSocket();
  void WatchSocket();
  void StartRememberedServerProbe();
  // A remembered server answered: listed where its place in conf.dat puts it, the last stored on
  // top, unless a search has cleared the list since.
  void InsertRememberedServer(std::size_t index, const std::string& url);
  // Shown from the start of a search until the controls come back; the timer shows the counts.
  void ShowSearchProgress(bool show);
  void UpdateSearchProgress();
  // Before the focused control is disabled: the next tab stop that stays enabled gets the focus.
  void MoveFocusOffSearchControls();
  void EnableControl(int id, bool enable);
  HWND ServerList() const { return GetDlgItem(IDC_SERVER_LIST); }

  static constexpr UINT_PTR kProgressTimerId = 1;
  // Often enough to look live, rarely enough to cost the sweep nothing.
  static constexpr UINT kProgressUpdateMilliseconds = 40;

  HWND m_hWnd = nullptr;
  bool m_bModal = false;
  bool m_bEnded = false;
  HICON m_hIcon = nullptr;
  CUDP m_udp;
  CUiThreadCall m_uiCalls;
  CSearch m_search{*this, m_udp};
  CRememberedServerProbe m_rememberedProbe;
  // Where the remembered servers that answer are listed (window's thread only).
  CRememberedRowOrder m_rememberedRows;
  bool m_bRememberedServersProbed = false;  // window's thread only
  CSearchProgress m_progress;
  // Written by the sweep thread without waiting, read by the timer on the window's thread.
  CSweepProgress m_sweepProgress;
  // Where the focus was before the search controls were disabled, and where it went then.
  HWND m_focusBeforeSearch = nullptr;
  HWND m_focusDuringSearch = nullptr;
};
