/*
 * Drives a two-column list view through control messages, turning UTF-8 into wide text on the way
 * in and back on the way out. SetUpReportView comes first, since FitColumns and the text calls
 * address columns 0 and 1, which it inserts. FitColumns gathers the client width, the text width
 * in the list's font and the DPI, and leaves the arithmetic to ColumnWidthsFor, which touches no
 * window. The rows live in the control alone; nothing is kept here but the address of a system
 * function.
 */
#include "ServerListView.h"

#include <algorithm>
#include <vector>

#include "WideText.h"

namespace ServerListView {

namespace {

// The longest text an address row can hold.
constexpr const wchar_t* kLongestAddress = L"http://255.255.255.255:81/tarvolo";
// Room the list view keeps around a column's text, at 96 DPI.
constexpr int kTextMarginAt96 = 16;
constexpr unsigned kDefaultDpi = USER_DEFAULT_SCREEN_DPI;

void InsertColumnAhead(HWND list, const std::string& header, int width) {
  std::wstring text = ToWide(header);
  LVCOLUMNW column{};
  column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
  column.fmt = LVCFMT_LEFT;
  column.cx = width;
  column.pszText = text.data();
  ListView_InsertColumn(list, 0, &column);
}

}  // namespace

void SetUpReportView(HWND list, const std::string& firstHeader, int firstWidth,
                     const std::string& secondHeader, int secondWidth) {
  LONG_PTR style = GetWindowLongPtrW(list, GWL_STYLE);
  // The view type is a field of several bits, so the old value is cleared before the new one goes
  // in.
  style = (style & ~static_cast<LONG_PTR>(LVS_TYPEMASK)) | LVS_REPORT;
  SetWindowLongPtrW(list, GWL_STYLE, style);
  // Each goes in at position 0, so the second column is inserted first.
  InsertColumnAhead(list, secondHeader, secondWidth);
  InsertColumnAhead(list, firstHeader, firstWidth);
  ListView_SetExtendedListViewStyleEx(list, 0, LVS_EX_GRIDLINES);
  // The mask limits this call to one bit. The 0 mask above replaces the whole extended style, so
  // in the other order full-row select would be lost.
  ListView_SetExtendedListViewStyleEx(list, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
}

SColumnWidths ColumnWidthsFor(int clientWidth, int longestAddressWidth, int addressWidthAt96,
                              unsigned dpi) {
  const int scale = static_cast<int>(dpi == 0 ? kDefaultDpi : dpi);
  // At 144 DPI, with a minimum of 200 and a text of 330 pixels, the column is max(300, 330 + 24) =
  // 354. A client width of 460 leaves 106 for the action; one of 300 leaves 0 rather than a
  // negative width.
  const int address = std::max(MulDiv(addressWidthAt96, scale, kDefaultDpi),
                               longestAddressWidth + MulDiv(kTextMarginAt96, scale, kDefaultDpi));
  return {address, std::max(clientWidth - address, 0)};
}

unsigned WindowDpi(HWND window) {
  // Looked up, not linked: Windows 7 has no such function, and an .exe that imported it would
  // not start there.
  using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
  static const auto s_getDpiForWindow = reinterpret_cast<GetDpiForWindowFunction>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  if (s_getDpiForWindow != nullptr) {
    if (const UINT dpi = s_getDpiForWindow(window); dpi != 0) return dpi;
  }
  const HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<unsigned>(dpi) : kDefaultDpi;
}

void FitColumns(HWND list, int addressWidthAt96) {
  RECT client{};
  GetClientRect(list, &client);
  const SColumnWidths widths =
      ColumnWidthsFor(client.right - client.left, ListView_GetStringWidth(list, kLongestAddress),
                      addressWidthAt96, WindowDpi(list));
  ListView_SetColumnWidth(list, 0, widths.address);
  ListView_SetColumnWidth(list, 1, widths.action);
}

int RowCount(HWND list) {
  return ListView_GetItemCount(list);
}

int InsertRowAt(HWND list, int row, const std::string& text) {
  std::wstring wide = ToWide(text);
  LVITEMW item{};
  item.mask = LVIF_TEXT;
  item.iItem = row;
  item.pszText = wide.data();
  return ListView_InsertItem(list, &item);
}

void SetColumnText(HWND list, int row, int column, const std::string& text) {
  std::wstring wide = ToWide(text);
  ListView_SetItemText(list, row, column, wide.data());
}

std::string ColumnText(HWND list, int row, int column) {
  // The control copies at most the buffer's size: grow until the text fits.
  std::vector<wchar_t> buffer(256);
  for (int attempt = 0; attempt < 8; ++attempt) {
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = buffer.data();
    item.cchTextMax = static_cast<int>(buffer.size());
    const auto length = static_cast<std::size_t>(SendMessageW(
        list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item)));
    // A result that fills the buffer may have been cut, so one character must be left over: 254 of
    // 256 is taken, 255 is read again with 1024.
    if (length + 1 < buffer.size()) return ToUtf8(std::wstring_view(buffer.data(), length));
    buffer.resize(buffer.size() * 4);
  }
  return {};
}

void DeleteAllRows(HWND list) {
  ListView_DeleteAllItems(list);
}

int FirstSelectedRow(HWND list) {
  // -1 starts the search ahead of the first row, so row 0 is considered too.
  return ListView_GetNextItem(list, -1, LVNI_SELECTED);
}

}  // namespace ServerListView
