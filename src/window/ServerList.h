#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "RememberedRowOrder.h"

class IWindowView;

// The server list as data, and its rules; every change is drawn by the view as it is made. Rows
// go in on top. After start-up the list holds the remembered servers that answer; a search
// replaces them by its placeholder row, which the first server found removes; a search that finds
// nothing replaces the placeholder by the no-server row. UI thread only.
class CServerList {
 public:
  explicit CServerList(IWindowView& view) : m_view(view) {}

  // A search starts: only the placeholder row. Remembered servers answering later stay out.
  void ShowSearching();
  // The search failed before it could find anything: the rows it replaced come back.
  void ShowRowsBeforeSearch();
  // A server found by the search: the placeholder goes if it is there, and the URL goes on top
  // with the visit action. A URL already listed is listed again.
  void AddFound(const std::string& url);
  // A remembered server that answered, stored at `index` of conf.dat: placed among the others,
  // the last stored on top, in whatever order they answer; nothing once a search has the list.
  void AddRemembered(std::size_t index, const std::string& url);
  // The search found nothing: the placeholder gives way to the no-server row.
  void ShowNothingFound();

  int RowCount() const { return static_cast<int>(m_rows.size()); }
  // Empty for a row that does not exist.
  std::string RowText(int row) const;
  // What the opener may be given: a server's address, never a status row.
  static bool IsServerRow(const std::string& text);

 private:
  void Insert(int row, const std::string& text, const std::string& action);
  void DeleteAll();

  IWindowView& m_view;
  struct SRow {
    std::string address;
    std::string action;
  };
  std::vector<SRow> m_rows;  // top first
  std::vector<SRow> m_rowsBeforeSearch;
  CRememberedRowOrder m_rememberedRows;
};
