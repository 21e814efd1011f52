// The server list's columns at any DPI: the longest address fits its column whole, and the two
// columns fill the list's width exactly, with and without the vertical scroll bar, so that no
// horizontal scroll bar ever shows.
#include <gtest/gtest.h>

#include <string>

#include "ServerListView.h"
#include "WideText.h"
#include "Win32TestSupport.h"
#include "WindowsHeaders.h"

namespace {

const std::string kLongestAddress = "http://255.255.255.255:81/tarvolo";

struct SDpiCase {
  unsigned dpi;
  int clientWidth;
  int longestAddressWidth;
};

// The list of the window at 100 % to 200 %: client and text widths grow with the DPI, the text
// a little faster than the pixels, as hinted fonts do.
const SDpiCase kDpis[] = {
    {96, 592, 180},
    {120, 740, 228},
    {144, 888, 276},
    {168, 1036, 322},
    {192, 1184, 370},
    // A font wider than the column's usual 200 pixels at 96 DPI.
    {96, 592, 230},
};

TEST(ServerListColumnsTest, AtEveryDpiTheAddressFitsAndTheColumnsFillTheList) {
  for (const SDpiCase& test : kDpis) {
    SCOPED_TRACE(std::to_string(test.dpi) + " dpi, text " +
                 std::to_string(test.longestAddressWidth));
    const auto widths =
        ServerListView::ColumnWidthsFor(test.clientWidth, test.longestAddressWidth, 200, test.dpi);
    EXPECT_GT(widths.address, test.longestAddressWidth);
    EXPECT_GE(widths.address, 200 * static_cast<int>(test.dpi) / 96);
    EXPECT_EQ(widths.address + widths.action, test.clientWidth);
    EXPECT_GE(widths.action, 100 * static_cast<int>(test.dpi) / 96);
  }
}

TEST(ServerListColumnsTest, ANarrowListNeverGetsANegativeColumn) {
  const auto widths = ServerListView::ColumnWidthsFor(150, 180, 200, 96);
  EXPECT_GT(widths.address, 180);
  EXPECT_EQ(widths.action, 0);
}

// A list view as the window has it: report view with the two columns, the size of the window's
// list at 96 DPI (396 x 175 dialog units) and its font.
class LiveListTest : public testing::Test {
 protected:
  void SetUp() override {
    m_parent = CreateWindowExW(0, L"Static", L"", WS_POPUP | WS_VISIBLE, 0, 0, 640, 320, nullptr,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(m_parent, nullptr);
    m_list = CreateWindowExW(0, WC_LISTVIEWW, L"", WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_ICON, 10,
                             10, 594, 285, m_parent, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(m_list, nullptr);
    m_font = CreateFontW(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0,
                         L"SimSun");
    SendMessageW(m_list, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), TRUE);
    ServerListView::SetUpReportView(m_list, "Tarvolo服务器地址", 200, "操作", 100);
  }
  void TearDown() override {
    DestroyWindow(m_parent);
    DeleteObject(m_font);
  }

  int ClientWidth() const {
    RECT client{};
    GetClientRect(m_list, &client);
    return client.right - client.left;
  }
  int ColumnWidth(int column) const { return ListView_GetColumnWidth(m_list, column); }
  bool Shows(LONG_PTR scrollBar) const {
    return (GetWindowLongPtrW(m_list, GWL_STYLE) & scrollBar) != 0;
  }
  void InsertRows(int count) {
    for (int row = 0; row < count; ++row) {
      ServerListView::InsertRowAt(m_list, 0, kLongestAddress);
      ServerListView::FitColumns(m_list, 200);
    }
  }

  HWND m_parent = nullptr;
  HWND m_list = nullptr;
  HFONT m_font = nullptr;
};

TEST_F(LiveListTest, TheLongestAddressIsWholeInItsColumn) {
  InsertRows(1);
  const int textWidth = ListView_GetStringWidth(m_list, ToWide(kLongestAddress).c_str());
  ASSERT_GT(textWidth, 0);
  RECT label{};
  ASSERT_TRUE(ListView_GetItemRect(m_list, 0, &label, LVIR_LABEL));
  EXPECT_GT(label.right - label.left, textWidth);
}

TEST_F(LiveListTest, TheColumnsFillTheListWithAndWithoutTheVerticalScrollBar) {
  ServerListView::FitColumns(m_list, 200);
  const int wide = ClientWidth();
  EXPECT_EQ(ColumnWidth(0) + ColumnWidth(1), wide);
  EXPECT_FALSE(Shows(WS_HSCROLL));

  InsertRows(40);
  ASSERT_TRUE(Shows(WS_VSCROLL)) << "40 rows overflow the list";
  EXPECT_LT(ClientWidth(), wide);
  EXPECT_EQ(ColumnWidth(0) + ColumnWidth(1), ClientWidth());
  EXPECT_FALSE(Shows(WS_HSCROLL));

  ServerListView::DeleteAllRows(m_list);
  ServerListView::FitColumns(m_list, 200);
  EXPECT_FALSE(Shows(WS_VSCROLL));
  EXPECT_EQ(ColumnWidth(0) + ColumnWidth(1), wide);
}

TEST_F(LiveListTest, TheColumnsFollowTheDpiOfTheScreen) {
  const unsigned dpi = TestScreenDpi();
  ASSERT_EQ(ServerListView::WindowDpi(m_list), dpi);
  InsertRows(40);
  EXPECT_GE(ColumnWidth(0), MulDiv(200, static_cast<int>(dpi), 96));
  EXPECT_EQ(ColumnWidth(0) + ColumnWidth(1), ClientWidth());
  EXPECT_FALSE(Shows(WS_HSCROLL));
}

}  // namespace
