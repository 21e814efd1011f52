#pragma once

#include <string>

#include "WindowsHeaders.h"

// The server list: a list view control in report view, rows inserted by index, column 0 the row's
// text. Texts are UTF-8. Window's thread only.
namespace ServerListView {

// Switches list to report view with two left-aligned columns, the first ahead of the second, then
// sets its extended style to exactly grid lines and adds full-row select.
void SetUpReportView(HWND list, const std::string& firstHeader, int firstWidth,
                     const std::string& secondHeader, int secondWidth);

// The widths of the two columns in pixels. The address column holds the longest address whole
// (longestAddressWidth: its text's width in the list's font) and is never narrower than
// addressWidthAt96 scaled to dpi; the action column takes the rest of clientWidth, the list's
// client width, so that no horizontal scroll bar is needed.
struct SColumnWidths {
  int address;
  int action;
};
SColumnWidths ColumnWidthsFor(int clientWidth, int longestAddressWidth, int addressWidthAt96,
                              unsigned dpi);

// The DPI the window is drawn at: its monitor's, where Windows says it per window (Windows 10 and
// later), else the system's.
unsigned WindowDpi(HWND window);

// Sets both columns for the list as it is now: its DPI, its font, and its client width, which
// the vertical scroll bar narrows while the rows need one. Called when the list is set up, when
// its DPI changes and whenever its rows change.
void FitColumns(HWND list, int addressWidthAt96);

int RowCount(HWND list);
// Inserts a row holding text only (no image, state or item data) at row; returns its index.
int InsertRowAt(HWND list, int row, const std::string& text);
void SetColumnText(HWND list, int row, int column, const std::string& text);
// The text of a column of row; empty when there is no such row.
std::string ColumnText(HWND list, int row, int column);
void DeleteAllRows(HWND list);
// The selected row with the lowest index, or -1.
int FirstSelectedRow(HWND list);

}  // namespace ServerListView
