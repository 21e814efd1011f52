/*
 * Keeps m_rows and the view's rows in step: every change goes through Insert or DeleteAll, which
 * update both.
 */
#include "ServerList.h"

#include <algorithm>

#include "WindowTexts.h"
#include "WindowView.h"

namespace {
constexpr const char* kServerScheme = "http://";
}  // namespace

void CServerList::ShowSearching() {
  // Closed for good: the rows it counted are deleted next, so its places would no longer match the
  // list.
  m_rememberedRows.Close();
  DeleteAll();
  Insert(0, kSearchingRow, "");
}

void CServerList::AddFound(const std::string& url) {
  // Once the placeholder is gone, later finds keep the rows already there.
  if (std::find(m_rows.begin(), m_rows.end(), kSearchingRow) != m_rows.end()) DeleteAll();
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
  return m_rows[static_cast<std::size_t>(row)];
}

bool CServerList::IsServerRow(const std::string& text) {
  return text.starts_with(kServerScheme);
}

void CServerList::Insert(int row, const std::string& text, const std::string& action) {
  // The view gets the clamped row too, so both sides insert at the same place.
  const int at = std::clamp(row, 0, RowCount());
  m_rows.insert(m_rows.begin() + at, text);
  m_view.InsertRow(at, text, action);
}

void CServerList::DeleteAll() {
  m_rows.clear();
  m_view.DeleteAllRows();
}
