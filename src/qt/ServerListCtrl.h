#pragma once

#include <QTableWidget>
#include <string>

// The server list in report view: two left-aligned columns with grid lines, whole rows selected,
// several at once, never sorted, read-only. Rows always go in on top.
class CServerListCtrl : public QTableWidget {
  Q_OBJECT

 public:
  explicit CServerListCtrl(QWidget* parent = nullptr);

  // Adds the two columns; widths in pixels.
  void SetUpReportView(const QString& addressHeader, int addressWidth, const QString& actionHeader,
                       int actionWidth);
  // Inserts a row with text in column 0 at index 0 and returns that index.
  int InsertRowOnTop(const std::string& text);
  // Inserts a row with text in column 0 before row (clamped to the rows there are); its index.
  int InsertRowAt(int row, const std::string& text);
  void SetColumnText(int row, int column, const std::string& text);
  // Column 0; empty for a row that does not exist.
  std::string RowText(int row) const;
  void DeleteAllRows();
  // The selected row with the lowest index, or -1.
  int FirstSelectedRow() const;

 signals:
  // A double-click of the left button in the list, on a row or on its empty area; the other
  // buttons open nothing.
  void DoubleClicked();

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
};
