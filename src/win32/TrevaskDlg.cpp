#include "TrevaskDlg.h"

#include "../ui/DialogTexts.h"  // the window's texts, one copy for both front ends
#include "ConfigStore.h"
#include "LocalNetworks.h"
#include "MessageBox.h"
#include "ProbeServer.h"
#include "ProductInfo.h"
#include "ServerListView.h"
#include "ShellOpen.h"

namespace {

constexpr DWORD kDefaultStartAddress = 0xC0A80001;  // 192.168.0.1
constexpr DWORD kDefaultEndAddress = 0xC0A800FF;    // 192.168.0.255
constexpr int kMinWaitMilliseconds = 20;
constexpr int kMaxWaitMilliseconds = 10000;
constexpr int kAddressColumnWidth = 200;
constexpr int kActionColumnWidth = 100;
constexpr WORD kSocketVersion = 0x0101;

bool IsServerAddress(const std::string& text) {
  return text.starts_with("http://");
}

}  // namespace

CTREVASKDlg::CTREVASKDlg(ServerProbe probe) : m_rememberedProbe(std::move(probe)) {
  m_hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME));
  CreateSocket();
}

CTREVASKDlg::~CTREVASKDlg() {
  ShutdownSearch();
  if (m_hWnd != nullptr && !m_bModal) DestroyWindow(m_hWnd);
}

INT_PTR CTREVASKDlg::DoModal(HWND parent) {
  m_bModal = true;
  return DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_TREVASK_DIALOG), parent,
                         DialogProc, reinterpret_cast<LPARAM>(this));
}

HWND CTREVASKDlg::Create(HWND parent) {
  return CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_TREVASK_DIALOG), parent,
                            DialogProc, reinterpret_cast<LPARAM>(this));
}

HWND CTREVASKDlg::GetDlgItem(int id) const {
  return m_hWnd != nullptr ? ::GetDlgItem(m_hWnd, id) : nullptr;
}

void CTREVASKDlg::CreateSocket() {
  if (!m_udp.Create(kSearchLocalPort)) {
    ShowMessageBox(kNetworkInitFailed);
    // The window opens all the same; its searches then find nothing.
  }
}

void CTREVASKDlg::WatchSocket() {
  if (!m_udp.IsOpen()) return;
  // One WM_UDP_NOTIFY per pending datagram: reading one re-arms the notification.
  WSAAsyncSelect(static_cast<SOCKET>(m_udp.Descriptor()), m_hWnd, WM_UDP_NOTIFY, FD_READ);
}

void CTREVASKDlg::ShutdownSearch() {
  m_rememberedProbe.Stop();
  // Remembered servers still being asked need not be waited for.
  if (m_rememberedProbe.IsRunning()) SetAbortProbes(true);
  m_search.Shutdown();  // also releases a probe thread waiting to list its server
  m_rememberedProbe.Join();
}

INT_PTR CALLBACK CTREVASKDlg::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* dialog = reinterpret_cast<CTREVASKDlg*>(lParam);
    SetWindowLongPtrW(window, DWLP_USER, lParam);
    dialog->m_hWnd = window;
    return dialog->OnInitDialog();
  }
  auto* dialog = reinterpret_cast<CTREVASKDlg*>(GetWindowLongPtrW(window, DWLP_USER));
  if (dialog == nullptr) return FALSE;  // before WM_INITDIALOG: the dialog defaults
  INT_PTR result = TRUE;
  if (!dialog->OnMessage(message, wParam, lParam, result)) return FALSE;
  return result;
}

bool CTREVASKDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) {
  switch (message) {
    case WM_PAINT:
      if (!IsIconic(m_hWnd)) return false;
      OnPaint();
      return true;
    case WM_QUERYDRAGICON:
      result = reinterpret_cast<INT_PTR>(OnQueryDragIcon());
      return true;
    case WM_COMMAND:
      return OnCommand(wParam);
    case WM_NOTIFY:
      return OnNotify(*reinterpret_cast<const NMHDR*>(lParam));
    case WM_SERVER_FOUND:
      SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, OnServerFound(wParam, lParam));
      return true;
    case WM_RUN_QUEUED_CALLS:
      m_uiCalls.RunQueuedCalls();
      return true;
    case WM_UDP_NOTIFY:
      m_udp.OnReceive();
      return true;
    case DM_GETDEFID:
      SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, OnGetDefId());
      return true;
    case WM_TIMER:
      if (wParam != kProgressTimerId) return false;
      UpdateSearchProgress();
      return true;
    case WM_DESTROY:
      // However the window goes, no thread may reach it afterwards.
      ShutdownSearch();
      KillTimer(m_hWnd, kProgressTimerId);
      return false;
    case WM_NCDESTROY:
      SetWindowLongPtrW(m_hWnd, DWLP_USER, 0);
      m_hWnd = nullptr;
      return false;
    default:
      return false;
  }
}

bool CTREVASKDlg::OnCommand(WPARAM wParam) {
  if (HIWORD(wParam) != BN_CLICKED) return false;
  switch (LOWORD(wParam)) {
    case IDC_START_SEARCH:
      OnStartSearch();
      return true;
    case IDC_STOP_SEARCH:
      OnStopSearch();
      return true;
    case IDC_HELP_PAGE:
      OnHelpPage();
      return true;
    // Enter with the focus off the push buttons, Escape and the close box.
    case IDOK:
    case IDCANCEL:
      OnEnd(LOWORD(wParam));
      return true;
    default:
      return false;
  }
}

bool CTREVASKDlg::OnNotify(const NMHDR& header) {
  if (header.idFrom == IDC_IP_START && header.code == IPN_FIELDCHANGED) {
    OnFieldChangedIpStart();
  } else if (header.idFrom == IDC_SERVER_LIST && header.code == NM_DBLCLK) {
    OnDblclkServerList();  // NM_DBLCLK is the left button's; the right one's is NM_RDBLCLK
  } else {
    return false;
  }
  SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, 0);
  return true;
}

LRESULT CTREVASKDlg::OnGetDefId() const {
  // The template names no default button: Enter presses the push button that has the focus and
  // gives OK anywhere else. Answered here rather than left to the dialog manager, which keeps the
  // last focused button as the default once the focus has moved on (and Enter would then start a
  // search from the server list, or do nothing while that button is disabled). Anywhere else the
  // answer is "no default", for which Enter gives OK: a default of IDOK would be looked up by id,
  // and the address controls' own fields carry that id.
  const HWND focus = GetFocus();
  const bool onPushButton =
      focus != nullptr && GetParent(focus) == m_hWnd && IsWindowEnabled(focus) &&
      (SendMessageW(focus, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
  return onPushButton ? MAKELRESULT(GetDlgCtrlID(focus), DC_HASDEFID) : 0;
}

void CTREVASKDlg::OnEnd(int result) {
  m_bEnded = true;
  ShowWindow(m_hWnd, SW_HIDE);  // gone at once; the threads are stopped behind it
  ShutdownSearch();
  EndDialog(m_hWnd, result);
}

BOOL CTREVASKDlg::OnInitDialog() {
  // Before anything can start a thread that calls onto the window.
  m_uiCalls.SetWindow(m_hWnd);
  SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
  SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
  SendMessageW(GetDlgItem(IDC_IP_START), IPM_SETADDRESS, 0, kDefaultStartAddress);
  SendMessageW(GetDlgItem(IDC_IP_END), IPM_SETADDRESS, 0, kDefaultEndAddress);
  EnableControl(IDC_STOP_SEARCH, false);
  const HWND spin = GetDlgItem(IDC_TIMEOUT_SPIN);
  SendMessageW(spin, UDM_SETRANGE32, kMinWaitMilliseconds, kMaxWaitMilliseconds);
  SendMessageW(spin, UDM_SETPOS32, 0, kMinWaitMilliseconds);
  ServerListView::SetUpReportView(ServerList(), kAddressColumn, kAddressColumnWidth, kActionColumn,
                                  kActionColumnWidth);
  // As on Linux: "双击访问Tarvolo服务器" does not fit in the action column's 100 pixels.
  ServerListView::StretchLastColumn(ServerList());
  m_progress.Attach(GetDlgItem(IDC_SEARCH_PROGRESS));
  WSADATA data{};
  if (WSAStartup(kSocketVersion, &data) == 0) {
    m_search.SetPrefixes(CollectLocalNetworks(GetLocalIpv4Addresses(), *this));
    WSACleanup();
  }
  WatchSocket();
  StartRememberedServerProbe();
  return TRUE;  // the focus goes to the first tab stop, "开始查找"
}

void CTREVASKDlg::StartRememberedServerProbe() {
  const ConfigStore* store = GetConfigStore();
  if (store == nullptr) {
    m_bRememberedServersProbed = true;
    return;
  }
  // In the background: the window opens at once, and dead servers hold nothing up.
  m_rememberedProbe.Start(
      store->m_serverUrls,
      [this](std::size_t index, const std::string& url) {
        m_uiCalls.Run([&] { InsertRememberedServer(index, url); });
      },
      [this] { m_uiCalls.Run([this] { m_bRememberedServersProbed = true; }); });
}

void CTREVASKDlg::InsertRememberedServer(std::size_t index, const std::string& url) {
  const std::optional<int> row = m_rememberedRows.PlaceOf(index);
  if (!row) return;
  ServerListView::InsertRowAt(ServerList(), *row, url);
}

void CTREVASKDlg::OnPaint() {
  // Minimised: the icon, centred.
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(m_hWnd, &paint);
  SendMessageW(m_hWnd, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  RECT client{};
  GetClientRect(m_hWnd, &client);
  const int x = (client.right - client.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
  const int y = (client.bottom - client.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
  DrawIcon(dc, x, y, m_hIcon);
  EndPaint(m_hWnd, &paint);
}

HICON CTREVASKDlg::OnQueryDragIcon() {
  return m_hIcon;
}

void CTREVASKDlg::OnStartSearch() {
  m_search.OnStartSearch();
}

void CTREVASKDlg::OnFieldChangedIpStart() {
  DWORD address = 0;
  SendMessageW(GetDlgItem(IDC_IP_START), IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&address));
  SendMessageW(GetDlgItem(IDC_IP_END), IPM_SETADDRESS, 0, (address & 0xFFFFFF00u) | 0xFFu);
}

void CTREVASKDlg::OnStopSearch() {
  m_search.OnStopSearch();
}

void CTREVASKDlg::OnHelpPage() {
  ShellOpen(TREVASK_HELP_PAGE_URL);
}

void CTREVASKDlg::OnDblclkServerList() {
  // The topmost selected row counts, not the one under the pointer.
  const int row = ServerListView::FirstSelectedRow(ServerList());
  if (row < 0) {
    ShowMessageBox(kSelectHostFirst, m_hWnd);
    return;
  }
  // Only a server's address goes to the opener: the shell would take the text of a status row
  // for a file name.
  const std::string text = ServerListView::RowText(ServerList(), row);
  if (!IsServerAddress(text)) return;
  ShellOpen(text);
}

LRESULT CTREVASKDlg::OnServerFound(WPARAM wParam, LPARAM) {
  const auto& url = *reinterpret_cast<const std::string*>(wParam);
  const HWND list = ServerList();
  for (int row = 0; row < ServerListView::RowCount(list); ++row) {
    if (ServerListView::RowText(list, row) == kSearchingRow) {
      ServerListView::DeleteAllRows(list);
      break;
    }
  }
  const int row = ServerListView::InsertRowAt(list, 0, url);
  ServerListView::SetColumnText(list, row, 1, kVisitAction);
  return 1;
}

void CTREVASKDlg::EnableControl(int id, bool enable) {
  if (HWND control = GetDlgItem(id)) EnableWindow(control, enable ? TRUE : FALSE);
}
