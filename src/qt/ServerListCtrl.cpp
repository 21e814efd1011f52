/*
 * Configures a table widget as a read-only list of whole rows and wraps its cell items in calls
 * that take and return plain strings. SetUpReportView must run before rows are filled, because a
 * cell can only be stored in a column that exists. Row indices are positions at the moment of the
 * call: inserting a row shifts those below it.
 */
#include "ServerListCtrl.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <algorithm>

CServerListCtrl::CServerListCtrl(QWidget* parent) : QTableWidget(parent) {
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // With sorting on, setItem could move a row at once and make the index returned by InsertRowAt
  // wrong.
  setSortingEnabled(false);
  setShowGrid(true);
  setWordWrap(false);
  setCornerButtonEnabled(false);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
  // The action column takes whatever width the address column leaves, so its text is never cut.
  horizontalHeader()->setStretchLastSection(true);
  horizontalHeader()->setSectionsClickable(false);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void CServerListCtrl::SetUpReportView(const QString& addressHeader, int addressWidth,
                                      const QString& actionHeader, int actionWidth) {
  setColumnCount(2);
  setHorizontalHeaderLabels({addressHeader, actionHeader});
  setColumnWidth(0, addressWidth);
  setColumnWidth(1, actionWidth);
}

int CServerListCtrl::InsertRowOnTop(const std::string& text) {
  return InsertRowAt(0, text);
}

int CServerListCtrl::InsertRowAt(int row, const std::string& text) {
  // With three rows, 7 becomes 3 and appends, while -1 becomes 0.
  row = std::clamp(row, 0, rowCount());
  insertRow(row);
  auto* item = new QTableWidgetItem(QString::fromStdString(text));
  item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
  setItem(row, 0, item);
  return row;
}

void CServerListCtrl::SetColumnText(int row, int column, const std::string& text) {
  auto* cell = new QTableWidgetItem(QString::fromStdString(text));
  cell->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
  // The table takes ownership of the new item and deletes the one it replaces.
  setItem(row, column, cell);
}

std::string CServerListCtrl::RowText(int row) const {
  const QTableWidgetItem* cell = item(row, 0);
  return cell != nullptr ? cell->text().toStdString() : std::string();
}

void CServerListCtrl::DeleteAllRows() {
  // Removing the rows keeps the columns and their headers, which clear() would blank.
  setRowCount(0);
}

int CServerListCtrl::FirstSelectedRow() const {
  int first = -1;
  // selectedRows() promises no order, so the minimum is searched for: rows 4 and 2 give 2.
  for (const QModelIndex& index : selectionModel()->selectedRows()) {
    first = first < 0 ? index.row() : std::min(first, index.row());
  }
  return first;
}

void CServerListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
  QTableWidget::mouseDoubleClickEvent(event);
  if (event->button() == Qt::LeftButton) emit DoubleClicked();
}
