#include "ServerList.h"

#include <algorithm>

#include "ConfigStore.h"
#include "WindowTexts.h"
#include "WindowView.h"

void CServerList::ShowSearching() {
  m_rememberedRows.Close();
  m_rowsBeforeSearch = m_rows;
  DeleteAll();
  Insert(0, kSearchingRow, "");
}

void CServerList::ShowRowsBeforeSearch() {
  DeleteAll();
  for (auto row = m_rowsBeforeSearch.rbegin(); row != m_rowsBeforeSearch.rend(); ++row) {
    Insert(0, row->address, row->action);
  }
}

void CServerList::AddFound(const std::string& url) {
  const bool searching = std::any_of(m_rows.begin(), m_rows.end(),
                                     [](const SRow& row) { return row.address == kSearchingRow; });
  if (searching) DeleteAll();
  Insert(0, url, kVisitAction);
}

void CServerList::AddRemembered(std::size_t index, const std::string& url) {
  const std::optional<int> row = m_rememberedRows.PlaceOf(index);
  if (!row) return;
  Insert(*row, url, "");
}

void CServerList::ShowNothingFound() {
  DeleteAll();
  Insert(0, kNoServerRow, "");
}

std::string CServerList::RowText(int row) const {
  if (row < 0 || row >= RowCount()) return {};
  return m_rows[static_cast<std::size_t>(row)].address;
}

bool CServerList::IsServerRow(const std::string& text) {
  return IsHttpServerAddress(text);
}

void CServerList::Insert(int row, const std::string& text, const std::string& action) {
  const int at = std::clamp(row, 0, RowCount());
  m_rows.insert(m_rows.begin() + at, SRow{text, action});
  m_view.InsertRow(at, text, action);
}

void CServerList::DeleteAll() {
  m_rows.clear();
  m_view.DeleteAllRows();
}
