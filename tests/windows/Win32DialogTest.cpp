// The native window as it opens: its template read back from the live window, what initialising
// it sets, the server list and its double-click, the help page, the address controls, and the
// keys that end it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "../gui/WrittenTexts.h"  // the texts as written, shared with the Linux window tests
#include "ProductInfo.h"
#include "ServerListView.h"
#include "UdpSocket.h"
#include "WideText.h"
#include "Win32TestSupport.h"

namespace {

using Strings = std::vector<std::string>;

// One control of the template: where it is in dialog units and the styles it was written with
// (only those named are checked).
struct SControlCase {
  int id;
  const wchar_t* className;
  const char* text;
  int x, y, width, height;
  bool shown;
  DWORD styles;
};

// Template order, which is the order of the children and the tab order. The server list is
// already in report view here: the template's icon view is switched when the window initialises.
const SControlCase kTemplate[] = {
    {1000, L"Button", written::kStartSearch, 347, 207, 52, 16, true, BS_PUSHBUTTON | WS_TABSTOP},
    {1003, L"SysIPAddress32", "", 45, 218, 32, 13, false, 0},
    {1007, L"SysListView32", "", 7, 25, 396, 175, true, LVS_REPORT | WS_BORDER | WS_TABSTOP},
    {1008, L"SysIPAddress32", "", 119, 223, 10, 8, false, 0},
    // The list box's vertical scroll bar (WS_VSCROLL) shows only when its lines need it.
    {1001, L"ListBox", "", 78, 221, 22, 10, false,
     LBS_NOTIFY | LBS_SORT | LBS_NOINTEGRALHEIGHT | WS_BORDER},
    {1009, L"Button", written::kStopSearch, 67, 224, 6, 7, false, BS_PUSHBUTTON},
    {1010, L"Button", written::kHelp, 14, 207, 52, 16, true, BS_PUSHBUTTON | WS_TABSTOP},
    {1012, L"Edit", "20", 7, 217, 6, 14, false, ES_READONLY | ES_AUTOHSCROLL | WS_BORDER},
    {1013, L"msctls_updown32", "", 50, 217, 12, 14, false,
     UDS_SETBUDDYINT | UDS_AUTOBUDDY | UDS_ARROWKEYS},
    {-1, L"Static", written::kTimeoutLabel, 7, 222, 17, 9, false, SS_LEFT},
    {-1, L"Static", written::kMilliseconds, 112, 222, 17, 8, false, SS_LEFT},
    {-1, L"Static", "", 7, 210, 9, 9, true, SS_LEFT},
    {-1, L"Static", written::kHeading, 7, 7, 227, 11, true, SS_LEFT},
    {1014, L"msctls_progress32", "", 74, 209, 266, 12, false, 0},
};

std::wstring ClassName(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

// As the dialog manager places a control: position and size converted each on its own.
RECT UnitsToPixels(HWND dialog, int x, int y, int width, int height) {
  RECT place{x, y, x, y};
  RECT size{0, 0, width, height};
  MapDialogRect(dialog, &place);
  MapDialogRect(dialog, &size);
  return {place.left, place.top, place.left + size.right, place.top + size.bottom};
}

RECT ClientRectOf(HWND control) {
  RECT rect{};
  GetWindowRect(control, &rect);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

std::string RectText(const RECT& rect) {
  return std::to_string(rect.left) + "," + std::to_string(rect.top) + " " +
         std::to_string(rect.right - rect.left) + "x" + std::to_string(rect.bottom - rect.top);
}

class Win32DialogTest : public testing::Test {
 protected:
  CWindowFixture m_window;
};

TEST_F(Win32DialogTest, ChildrenAreTheTemplateAsWritten) {
  HWND child = GetWindow(m_window.Window(), GW_CHILD);
  for (const SControlCase& expected : kTemplate) {
    ASSERT_NE(child, nullptr) << "missing control " << expected.id;
    SCOPED_TRACE("control " + std::to_string(expected.id) + " " + expected.text);
    EXPECT_EQ(static_cast<WORD>(GetDlgCtrlID(child)), static_cast<WORD>(expected.id));
    EXPECT_EQ(ClassName(child), expected.className);
    if (ClassName(child) != L"SysIPAddress32") {
      EXPECT_EQ(WindowText(child), expected.text);
    }
    EXPECT_EQ(IsWindowVisible(child) != FALSE, expected.shown);
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(child, GWL_STYLE));
    EXPECT_EQ(style & expected.styles & ~WS_BORDER, expected.styles & ~WS_BORDER);
    // A dialog draws the border it was given as a sunken edge.
    const bool border =
        (style & WS_BORDER) != 0 || (GetWindowLongPtrW(child, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) != 0;
    EXPECT_EQ(border, (expected.styles & WS_BORDER) != 0);
    const RECT actual = ClientRectOf(child);
    const RECT place =
        UnitsToPixels(m_window.Window(), expected.x, expected.y, expected.width, expected.height);
    EXPECT_EQ(actual.left, place.left);
    EXPECT_EQ(actual.top, place.top);
    // Wine's up-down control takes a width of its own when it is created.
    if (expected.id != 1013) {
      EXPECT_EQ(actual.right - actual.left, place.right - place.left);
    }
    EXPECT_EQ(actual.bottom - actual.top, place.bottom - place.top);
    child = GetWindow(child, GW_HWNDNEXT);
  }
  EXPECT_EQ(child, nullptr) << "a control more than the template has";
}

TEST_F(Win32DialogTest, IsAFixedApplicationWindowOfTheTemplateSize) {
  const HWND window = m_window.Window();
  EXPECT_EQ(WindowText(window), written::kCaption);
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
  EXPECT_EQ(style & 0x90CA00C0u, 0x90CA00C0u);  // popup, visible, caption, system menu, minimise
  EXPECT_EQ(style & (WS_MAXIMIZEBOX | WS_THICKFRAME), 0u);
  EXPECT_NE(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_APPWINDOW, 0);
  RECT client{};
  GetClientRect(window, &client);
  EXPECT_EQ(RectText(client), RectText(UnitsToPixels(window, 0, 0, 410, 238)));
}

// The Linux window opens the same way.
TEST_F(Win32DialogTest, OpensCentredOnTheWorkAreaOfItsScreen) {
  const HWND window = m_window.Window();
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor));
  const RECT& work = monitor.rcWork;
  RECT frame{};
  GetWindowRect(window, &frame);
  ASSERT_LT(frame.right - frame.left, work.right - work.left);
  // An odd difference of sizes leaves one pixel more on one side.
  EXPECT_LE(std::abs((frame.left + frame.right) - (work.left + work.right)), 1);
  EXPECT_LE(std::abs((frame.top + frame.bottom) - (work.top + work.bottom)), 1);
}

TEST_F(Win32DialogTest, OpensWithTheFocusOnStartAndTabGoesThroughTheShownControls) {
  const HWND window = m_window.Window();
  EXPECT_EQ(GetFocus(), m_window.Item(1000));
  std::vector<int> order;
  HWND control = m_window.Item(1000);
  for (int step = 0; step < 3; ++step) {
    control = GetNextDlgTabItem(window, control, FALSE);
    order.push_back(GetDlgCtrlID(control));
  }
  EXPECT_EQ(order, (std::vector<int>{1007, 1010, 1000}));
}

TEST_F(Win32DialogTest, InitialisingSetsTheControls) {
  const HWND window = m_window.Window();
  EXPECT_NE(SendMessageW(window, WM_GETICON, ICON_BIG, 0), 0);
  EXPECT_NE(SendMessageW(window, WM_GETICON, ICON_SMALL, 0), 0);
  // The only local address inside the test's network namespace is loopback's.
  EXPECT_EQ(IpAddressText(m_window.Item(1003)), "127.0.0.1");
  EXPECT_EQ(IpAddressText(m_window.Item(1008)), "192.168.0.255");
  EXPECT_FALSE(IsWindowEnabled(m_window.Item(1009)));
  EXPECT_EQ(SendMessageW(m_window.Item(1001), LB_GETCOUNT, 0, 0), 1);
  wchar_t line[64] = {};
  SendMessageW(m_window.Item(1001), LB_GETTEXT, 0, reinterpret_cast<LPARAM>(line));
  EXPECT_EQ(line, std::wstring(L"当前ip地址是：127.0.0.1"));
  EXPECT_TRUE(ServerRows(window).empty());
}

TEST_F(Win32DialogTest, WaitStartsAt20AndStaysWithin20And10000) {
  const HWND spin = m_window.Item(1013);
  int low = 0;
  int high = 0;
  SendMessageW(spin, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low),
               reinterpret_cast<LPARAM>(&high));
  EXPECT_EQ(low, 20);
  EXPECT_EQ(high, 10000);
  EXPECT_EQ(SendMessageW(spin, UDM_GETPOS32, 0, 0), 20);
  EXPECT_EQ(WindowText(m_window.Item(1012)), "20");
  SendMessageW(spin, UDM_SETPOS32, 0, 5);
  EXPECT_EQ(SendMessageW(spin, UDM_GETPOS32, 0, 0), 20);
  SendMessageW(spin, UDM_SETPOS32, 0, 20000);
  EXPECT_EQ(SendMessageW(spin, UDM_GETPOS32, 0, 0), 10000);
}

TEST_F(Win32DialogTest, ServerListIsAReportViewWithTwoLeftAlignedColumns) {
  const HWND list = m_window.Item(1007);
  EXPECT_EQ(GetWindowLongPtrW(list, GWL_STYLE) & LVS_TYPEMASK, LVS_REPORT);
  EXPECT_EQ(
      GetWindowLongPtrW(list, GWL_STYLE) & (LVS_SINGLESEL | LVS_SORTASCENDING | LVS_SORTDESCENDING),
      0);
  EXPECT_EQ(ListView_GetExtendedListViewStyle(list),
            static_cast<DWORD>(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT));
  const char* const kHeaders[] = {written::kAddressColumn, written::kActionColumn};
  for (int index = 0; index < 2; ++index) {
    wchar_t header[64] = {};
    LVCOLUMNW column{};
    column.mask = LVCF_FMT | LVCF_TEXT;
    column.pszText = header;
    column.cchTextMax = 64;
    ASSERT_TRUE(ListView_GetColumn(list, index, &column));
    EXPECT_EQ(ToUtf8(header), kHeaders[index]);
    EXPECT_EQ(column.fmt & LVCFMT_JUSTIFYMASK, LVCFMT_LEFT);
  }
  // The address column holds the longest address whole and is never narrower than its 200
  // pixels; the action column takes the rest of the list, so that its text is never cut.
  RECT client{};
  GetClientRect(list, &client);
  const int addressWidth = ListView_GetColumnWidth(list, 0);
  EXPECT_GE(addressWidth, 200);
  EXPECT_GT(addressWidth, ListView_GetStringWidth(list, L"http://255.255.255.255:81/tarvolo"));
  EXPECT_EQ(addressWidth + ListView_GetColumnWidth(list, 1), client.right);
  EXPECT_GE(ListView_GetColumnWidth(list, 1), 100);
  LVCOLUMNW third{};
  third.mask = LVCF_WIDTH;
  EXPECT_FALSE(ListView_GetColumn(list, 2, &third));
}

// A server as the search shows it, on the window's thread.
bool ShowServerFound(CWindowFixture& window, const std::string& url) {
  return window.Dialog().Logic().ShowServerFound({url, {}, {}});
}

// The list at the screen's DPI (the test command runs these at 96 and at 144 DPI): 40 rows of
// the longest address bring the vertical scroll bar, never a horizontal one, and every row holds
// its address whole.
TEST_F(Win32DialogTest, FortyLongestAddressesAreWholeWithoutAHorizontalScrollBar) {
  const HWND list = m_window.Item(1007);
  const unsigned dpi = TestScreenDpi();
  ASSERT_EQ(ServerListView::WindowDpi(list), dpi);
  const std::string longest = "http://255.255.255.255:81/tarvolo";
  for (int row = 0; row < 40; ++row) ShowServerFound(m_window, longest);
  ASSERT_EQ(ListView_GetItemCount(list), 40);
  EXPECT_NE(GetWindowLongPtrW(list, GWL_STYLE) & WS_VSCROLL, 0);
  EXPECT_EQ(GetWindowLongPtrW(list, GWL_STYLE) & WS_HSCROLL, 0);
  RECT client{};
  GetClientRect(list, &client);
  EXPECT_EQ(ListView_GetColumnWidth(list, 0) + ListView_GetColumnWidth(list, 1), client.right);
  EXPECT_GE(ListView_GetColumnWidth(list, 0), MulDiv(200, static_cast<int>(dpi), 96));
  const int textWidth = ListView_GetStringWidth(list, ToWide(longest).c_str());
  for (int row = 0; row < 40; ++row) {
    RECT label{};
    ASSERT_TRUE(ListView_GetItemRect(list, row, &label, LVIR_LABEL));
    EXPECT_GT(label.right - label.left, textWidth) << "row " << row;
  }
}

TEST_F(Win32DialogTest, AChangeOfDpiMovesTheWindowWhereItIsToldAndRefitsTheColumns) {
  const HWND window = m_window.Window();
  RECT before{};
  GetWindowRect(window, &before);
  const RECT suggested{before.left + 10, before.top + 20, before.right + 70, before.bottom + 60};
  SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
  RECT after{};
  GetWindowRect(window, &after);
  EXPECT_EQ(RectText(after), RectText(suggested));
  const HWND list = m_window.Item(1007);
  RECT client{};
  GetClientRect(list, &client);
  EXPECT_EQ(ListView_GetColumnWidth(list, 0) + ListView_GetColumnWidth(list, 1), client.right);
}

// Lists rows (top first) the way the program comes to list them: a status row as the search
// shows it, anything else as a server the search found.
void ListRows(CWindowFixture& window, const Strings& rows) {
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    if (*row == written::kSearchingRow) {
      window.Dialog().Logic().ShowSearchStarted();
    } else if (*row == written::kNoServerRow) {
      window.Dialog().Logic().ShowSearchFinished({});
    } else {
      ShowServerFound(window, *row);
    }
  }
}

TEST_F(Win32DialogTest, ServerFoundRemovesTheSearchingRowOnceThenAddsOnTop) {
  const HWND window = m_window.Window();
  ListRows(m_window, {written::kSearchingRow, "http://10.0.0.9/tarvolo"});
  ASSERT_EQ(ServerRows(window), (Strings{written::kSearchingRow}));
  EXPECT_TRUE(ShowServerFound(m_window, "http://10.0.0.1/tarvolo"));
  EXPECT_EQ(ServerRows(window), (Strings{"http://10.0.0.1/tarvolo"}));
  EXPECT_TRUE(ShowServerFound(m_window, "http://10.0.0.2:81/tarvolo"));
  EXPECT_TRUE(ShowServerFound(m_window, "http://10.0.0.2:81/tarvolo"));
  EXPECT_EQ(ServerRows(window), (Strings{"http://10.0.0.2:81/tarvolo", "http://10.0.0.2:81/tarvolo",
                                         "http://10.0.0.1/tarvolo"}));
  EXPECT_EQ(ServerRows(window, 1), (Strings(3, written::kVisitAction)));
}

TEST_F(Win32DialogTest, ServerFoundFromAnotherThreadIsListedThroughTheWindow) {
  bool returned = false;
  std::thread worker([&] {
    CMainWindowLogic& logic = m_window.Dialog().Logic();
    logic.RunOnWindowThread([&] { logic.ShowServerFound({"http://10.0.0.3/tarvolo", "1.0", {}}); });
    returned = true;  // read after join only
  });
  EXPECT_TRUE(m_window.Pump([&] { return !ServerRows(m_window.Window()).empty(); }));
  worker.join();
  EXPECT_TRUE(returned);
  EXPECT_EQ(ServerRows(m_window.Window()), (Strings{"http://10.0.0.3/tarvolo"}));
}

// The rows listed (top first), the rows selected, and the double-click's notification.
struct SDoubleClickCase {
  const char* name;
  Strings rows;
  std::vector<int> selected;
  UINT code;
  Strings opened;
  Strings messages;
};

class Win32DoubleClickTest : public Win32DialogTest,
                             public testing::WithParamInterface<SDoubleClickCase> {};

TEST_P(Win32DoubleClickTest, OpensTheTopmostSelectedServerRowOnly) {
  const SDoubleClickCase& test = GetParam();
  const HWND list = m_window.Item(1007);
  ListRows(m_window, test.rows);
  ASSERT_EQ(ServerRows(m_window.Window()), test.rows);
  for (int row : test.selected) ListView_SetItemState(list, row, LVIS_SELECTED, LVIS_SELECTED);
  // The row under the pointer is the last one, which never counts.
  NMITEMACTIVATE notification{};
  notification.hdr = {list, 1007, test.code};
  notification.iItem = static_cast<int>(test.rows.size()) - 1;
  SendMessageW(m_window.Window(), WM_NOTIFY, 1007, reinterpret_cast<LPARAM>(&notification));
  EXPECT_EQ(m_window.shell.opened, test.opened);
  Strings texts;
  for (const SShownMessage& message : m_window.shell.messages) {
    EXPECT_EQ(message.caption, "Win32DialogTest");
    texts.push_back(message.text);
  }
  EXPECT_EQ(texts, test.messages);
}

const Strings kThreeServers = {"http://10.0.0.3/tarvolo", "http://10.0.0.2/tarvolo",
                               "http://10.0.0.1:81/tarvolo"};

INSTANTIATE_TEST_SUITE_P(
    Cases, Win32DoubleClickTest,
    testing::Values(
        SDoubleClickCase{
            "NothingSelected", kThreeServers, {}, NM_DBLCLK, {}, {written::kSelectHost}},
        SDoubleClickCase{"EmptyList", {}, {}, NM_DBLCLK, {}, {written::kSelectHost}},
        SDoubleClickCase{"OneSelected", kThreeServers, {2}, NM_DBLCLK, {kThreeServers[2]}, {}},
        SDoubleClickCase{
            "SeveralSelected", kThreeServers, {2, 1}, NM_DBLCLK, {kThreeServers[1]}, {}},
        SDoubleClickCase{"SearchingRow", {written::kSearchingRow}, {0}, NM_DBLCLK, {}, {}},
        SDoubleClickCase{"NoServerRow", {written::kNoServerRow}, {0}, NM_DBLCLK, {}, {}},
        SDoubleClickCase{"NotHttp", {"file:///C:/Windows/notepad.exe"}, {0}, NM_DBLCLK, {}, {}},
        SDoubleClickCase{"RightButton", kThreeServers, {0}, NM_RDBLCLK, {}, {}}),
    [](const testing::TestParamInfo<SDoubleClickCase>& info) { return info.param.name; });

TEST_F(Win32DialogTest, HelpButtonOpensTheHelpPage) {
  SendMessageW(m_window.Item(1010), BM_CLICK, 0, 0);
  EXPECT_EQ(m_window.shell.opened, (Strings{TREVASK_HELP_PAGE_URL}));
  EXPECT_TRUE(std::string(TREVASK_HELP_PAGE_URL).starts_with("http://"));
  EXPECT_TRUE(std::string(TREVASK_HELP_PAGE_URL).ends_with("/help/fireware.html"));
}

TEST_F(Win32DialogTest, AFieldChangeOfTheStartAddressSetsTheEndToItsBroadcast) {
  const HWND start = m_window.Item(1003);
  SendMessageW(start, IPM_SETADDRESS, 0, MAKEIPADDRESS(10, 1, 2, 3));
  NMIPADDRESS notification{};
  notification.hdr = {start, 1003, static_cast<UINT>(IPN_FIELDCHANGED)};
  notification.iField = 3;
  notification.iValue = 3;
  SendMessageW(m_window.Window(), WM_NOTIFY, 1003, reinterpret_cast<LPARAM>(&notification));
  EXPECT_EQ(IpAddressText(m_window.Item(1008)), "10.1.2.255");
}

// Where the focus is, the key pressed, and whether that ends the window or opens the help page.
struct SKeyCase {
  const char* name;
  int focus;
  WPARAM key;
  bool ends;
  bool opensHelp;
};

class Win32KeyTest : public Win32DialogTest, public testing::WithParamInterface<SKeyCase> {};

TEST_P(Win32KeyTest, EnterPressesTheFocusedButtonElseEndsTheWindowAsEscapeDoes) {
  const SKeyCase& test = GetParam();
  SendMessageW(m_window.Window(), WM_NEXTDLGCTL,
               reinterpret_cast<WPARAM>(m_window.Item(test.focus)), TRUE);
  ASSERT_EQ(GetFocus(), m_window.Item(test.focus));
  m_window.PressKey(test.key);
  EXPECT_EQ(m_window.Dialog().IsEnded(), test.ends);
  EXPECT_EQ(IsWindowVisible(m_window.Window()) != FALSE, !test.ends);
  EXPECT_EQ(m_window.shell.opened.size(), test.opensHelp ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, Win32KeyTest,
                         testing::Values(SKeyCase{"EnterOnHelp", 1010, VK_RETURN, false, true},
                                         SKeyCase{"EnterOnTheList", 1007, VK_RETURN, true, false},
                                         SKeyCase{"EscapeOnStart", 1000, VK_ESCAPE, true, false},
                                         SKeyCase{"EscapeOnTheList", 1007, VK_ESCAPE, true, false}),
                         [](const testing::TestParamInfo<SKeyCase>& info) {
                           return info.param.name;
                         });

TEST_F(Win32DialogTest, TheCloseBoxEndsTheWindow) {
  PostMessageW(m_window.Window(), WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_TRUE(m_window.Pump([&] { return m_window.Dialog().IsEnded(); }));
  EXPECT_FALSE(IsWindowVisible(m_window.Window()));
}

// Another program holds the search's port: the window says so once and opens all the same.
TEST(Win32SocketTest, PortTakenShowsTheNetworkMessageAndTheWindowOpensAllTheSame) {
  CUDP holder;
  ASSERT_TRUE(holder.Create(4321));
  CWindowFixture window;
  ASSERT_EQ(window.shell.messages.size(), 1u);
  EXPECT_EQ(window.shell.messages[0].caption, "Win32DialogTest");
  EXPECT_EQ(window.shell.messages[0].text, written::kNetworkInitFailed);
  EXPECT_TRUE(IsWindowVisible(window.Window()));
  EXPECT_EQ(GetFocus(), window.Item(1000));
}

}  // namespace
