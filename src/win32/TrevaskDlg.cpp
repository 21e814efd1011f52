#include "TrevaskDlg.h"

#include "DialogTemplate.h"
#include "LocalNetworks.h"
#include "ServerListView.h"
#include "WindowSettings.h"
#include "WindowTexts.h"

// The resource script names the controls by resource.h; the window's rules by the template's ids.
static_assert(IDC_START_SEARCH == kIdStartSearch);
static_assert(IDC_LOG == kIdLog);
static_assert(IDC_IP_START == kIdIpStart);
static_assert(IDC_SERVER_LIST == kIdServerList);
static_assert(IDC_IP_END == kIdIpEnd);
static_assert(IDC_STOP_SEARCH == kIdStopSearch);
static_assert(IDC_HELP_PAGE == kIdHelp);
static_assert(IDC_TIMEOUT_EDIT == kIdTimeoutEdit);
static_assert(IDC_TIMEOUT_SPIN == kIdTimeoutSpin);
static_assert(IDC_SEARCH_PROGRESS == kIdSearchProgress);
static_assert(IDC_STATIC == kIdStatic);

namespace {

constexpr WORD kSocketVersion = 0x0101;

// The machine's IPv4 addresses, read with the socket layer held for the read only; none when the
// layer cannot be had.
std::vector<std::uint32_t> ReadLocalAddresses() {
  WSADATA data{};
  if (WSAStartup(kSocketVersion, &data) != 0) return {};
  std::vector<std::uint32_t> addresses = GetLocalIpv4Addresses();
  WSACleanup();
  return addresses;
}

}  // namespace

CTREVASKDlg::CTREVASKDlg(ServerProbe probe) : m_logic(*this, std::move(probe)) {
  m_hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME));
  // The window opens even without its socket; a search start tries the port again.
  m_logic.CreateSocket();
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

void CTREVASKDlg::WatchSocket() {
  CUDP& udp = m_logic.Socket();
  if (!udp.IsOpen() || m_hWnd == nullptr) return;
  // One WM_UDP_NOTIFY per pending datagram: reading one re-arms the notification.
  WSAAsyncSelect(static_cast<SOCKET>(udp.Descriptor()), m_hWnd, WM_UDP_NOTIFY, FD_READ);
}

void CTREVASKDlg::OnUdpNotify() {
  // The search reads every datagram waiting, a bounded number of them.
  m_logic.Socket().OnReceive();
}

void CTREVASKDlg::ShutdownSearch() {
  m_logic.ShutdownSearch();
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
    case WM_RUN_QUEUED_CALLS:
      m_uiCalls.RunQueuedCalls();
      return true;
    case WM_UDP_NOTIFY:
      OnUdpNotify();
      return true;
    case DM_GETDEFID:
      SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, OnGetDefId());
      return true;
    case WM_DPICHANGED:
      OnDpiChanged(*reinterpret_cast<const RECT*>(lParam));
      return true;
    case WM_TIMER:
      if (wParam != kProgressTimerId) return false;
      m_logic.OnProgressTick();
      return true;
    case WM_DESTROY:
      // However the window goes, no thread may reach it afterwards.
      ShutdownSearch();
      KillTimer(m_hWnd, kProgressTimerId);
      m_bProgressTimerSet = false;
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

LRESULT CTREVASKDlg::OnGetDefId() {
  // Answered here rather than left to the dialog manager, which keeps the last focused button as
  // the default once the focus has moved on (Enter would then start a search from the server
  // list, or do nothing while that button is disabled). "No default" makes Enter give OK: a
  // default of IDOK would be looked up by id, and the address controls' own fields carry that id.
  const HWND focus = GetFocus();
  const int command = CMainWindowLogic::CommandForEnter(
      FocusedControl(), focus != nullptr && IsWindowEnabled(focus) != FALSE);
  if (command == CMainWindowLogic::kEnterEndsWindow) return 0;
  return MAKELRESULT(command, DC_HASDEFID);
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
  SetUpServerList();
  m_progress.Attach(GetDlgItem(IDC_SEARCH_PROGRESS));
  m_logic.OnInitDialog(ReadLocalAddresses());
  WatchSocket();
  return TRUE;  // the focus goes to the first tab stop, "开始查找", where the logic put it
}

void CTREVASKDlg::SetUpServerList() {
  ServerListView::SetUpReportView(ServerList(), kAddressColumn, kAddressColumnWidth, kActionColumn,
                                  kActionColumnWidth);
  // As on Linux: "双击访问Tarvolo服务器" does not fit in the action column's 100 pixels, and at
  // more than 100 % an address does not fit in 200.
  FitServerListColumns();
}

void CTREVASKDlg::FitServerListColumns() {
  ServerListView::FitColumns(ServerList(), kAddressColumnWidth);
}

void CTREVASKDlg::OnDpiChanged(const RECT& suggested) {
  // The dialog's controls and fonts are scaled by the system; the window takes the size it was
  // given for the new screen, and the columns are measured again in the new font.
  SetWindowPos(m_hWnd, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  FitServerListColumns();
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
  m_logic.OnStartSearch();
}

void CTREVASKDlg::OnFieldChangedIpStart() {
  DWORD address = 0;
  SendMessageW(GetDlgItem(IDC_IP_START), IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&address));
  m_logic.OnFieldChangedIpStart(address);
}

void CTREVASKDlg::OnStopSearch() {
  m_logic.OnStopSearch();
}

void CTREVASKDlg::OnHelpPage() {
  m_logic.OnHelpPage();
}

void CTREVASKDlg::OnDblclkServerList() {
  m_logic.OnDblclkServerList();
}
