#pragma once

#include <cstddef>
#include <optional>
#include <vector>

// Where each remembered server that answers goes in the window's list. The remembered rows are the
// top of the list in descending order of their place in conf.dat (the last stored on top), in
// whatever order the answers come. Once closed (a search has taken the list over), none has a
// place. The window's thread only.
class CRememberedRowOrder {
 public:
  // The row at which to insert the server stored at `index`; empty once closed.
  std::optional<int> PlaceOf(std::size_t index);
  void Close() { m_bClosed = true; }

 private:
  std::vector<std::size_t> m_listed;  // places in conf.dat of the rows listed, top first
  bool m_bClosed = false;
};
