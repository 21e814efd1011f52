#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "LocalNetworks.h"
#include "RememberedServers.h"
#include "Search.h"
#include "SearchWindow.h"
#include "ServerList.h"
#include "SweepProgress.h"
#include "UdpSocket.h"

class IWindowView;

// Everything the main window decides, without a toolkit: what the server list and the log hold,
// the hidden settings (addresses, the wait and its limits), which controls a search disables and
// where the focus goes back, the progress bar, what a double-click, the help button and Enter do,
// the search and the remembered servers' re-probe, and the order in which all of it is stopped.
// The front end's dialog (CTREVASKDlg) owns one, draws what it is told through IWindowView and
// forwards every event of its toolkit to the On... handlers. UI thread only, except
// RunOnWindowThread and the sweep's progress reports, which the search's threads call.
class CMainWindowLogic : public ISearchWindow, private ILocalNetworksView {
 public:
  // probe asks a remembered server whether it still answers (null: the program's own probe).
  explicit CMainWindowLogic(IWindowView& view, ServerProbe probe = nullptr);
  ~CMainWindowLogic() override;  // ShutdownSearch()
  CMainWindowLogic(const CMainWindowLogic&) = delete;
  CMainWindowLogic& operator=(const CMainWindowLogic&) = delete;

  // The window's construction: binds the search socket to its port, or shows kNetworkInitFailed;
  // the window opens either way, and a search start tries the port again. True when bound; the
  // view then watches the socket (IWindowView::WatchSocket).
  bool CreateSocket();
  // The search socket: the front end watches its descriptor and calls OnReceive on the UI thread.
  CUDP& Socket() { return m_udp; }

  // Before the window is first shown: the addresses, the stop control and the wait set up, the
  // window centred, the local networks of these addresses logged and kept for the search, the
  // remembered servers' re-probe started and the focus on "开始查找".
  void OnInitDialog(const std::vector<std::uint32_t>& localAddresses);
  // A search of the local /24 networks, with the wait the up-down control shows now. Without the
  // search socket (another copy held the port), the port is tried again first; when it still
  // cannot be had, kNetworkInitFailed is shown and no search runs.
  void OnStartSearch();
  void OnStopSearch();
  // The topmost selected row is opened when it is a server's, whichever row was clicked.
  void OnDblclkServerList();
  void OnHelpPage();
  // The start address changed (a.b.c.d, a in the high byte): the end address follows.
  void OnFieldChangedIpStart(std::uint32_t startAddress);
  // The progress bar's tick while it is visible.
  void OnProgressTick();
  // Which command Enter gives with the focus on `focused` (enabled or not): the push button's own,
  // or kEnterEndsWindow anywhere else.
  static int CommandForEnter(int focused, bool focusedEnabled);
  static constexpr int kEnterEndsWindow = 1;  // the dialog's OK

  // Stops the search and the remembered servers' re-probe and joins every thread they started;
  // afterwards no thread touches the view. Idempotent. Closing the window calls it before
  // anything is released.
  void ShutdownSearch();

  const CServerList& ServerList() const { return m_servers; }
  // The search, for tests that steer its waits.
  CSearch& Search() { return m_search; }
  // Every remembered server has been probed and each live one listed (unless a search took the
  // list first); onProbed runs on the UI thread then.
  bool RememberedServersProbed() const { return m_bRememberedServersProbed; }
  void SetOnRememberedServersProbed(std::function<void()> onProbed);

  // ISearchWindow: the search makes each call on the UI thread (RunOnWindowThread: the view's).
  bool RunOnWindowThread(const std::function<void()>& call) override;
  void CancelPendingCalls() override;
  void ShowSearchStarted() override;
  void ShowNoLocalAddress() override;
  void LogSweptAddress(const std::string& address) override;
  void LogSearchInterrupted() override;
  void ReportSweepProgress(int swept, int total) override;
  void ReportSweepEnded() override;
  // A server found by the search: listed on top; the placeholder row goes first if it is there.
  bool ShowServerFound(const SFoundServer& server) override;
  void ShowSearchFinished(const std::vector<std::string>& found) override;
  // The failure said as the window's construction says it, and the list as it was before.
  void ShowSearchFailed() override;
  void ShowSearchEnded() override;

 private:
  // ILocalNetworksView
  void ShowLocalAddress(std::uint32_t address) override;
  void SetStartAddress(std::uint32_t address) override;

  void StartRememberedServerProbe();
  // idle == false: the search controls disabled, the stop control enabled, the progress shown.
  void SetSearchControlsIdle(bool idle);
  void ShowProgress(bool visible);

  IWindowView& m_view;
  CUDP m_udp;
  CSearch m_search{*this, m_udp};
  // The /24 prefixes of the local addresses, in the order found, duplicates kept; set once.
  std::vector<std::string> m_prefixes;
  CRememberedServerProbe m_rememberedProbe;
  CServerList m_servers{m_view};
  // Written by the sweep thread without waiting, read at the progress bar's tick.
  CSweepProgress m_sweepProgress;
  bool m_bRememberedServersProbed = false;
  std::function<void()> m_onRememberedServersProbed;
  // Where the focus was before a search disabled its controls, and where it went then.
  int m_focusBeforeSearch = 0;
  int m_focusDuringSearch = 0;
};
