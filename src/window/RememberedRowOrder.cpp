/*
 * Keeps the listed indices descending, so an index's insertion point is its row.
 */
#include "RememberedRowOrder.h"

#include <algorithm>

std::optional<int> CRememberedRowOrder::PlaceOf(std::size_t index) {
  if (m_bClosed) return std::nullopt;
  // With 5 and 2 listed, index 3 gets row 1.
  const auto below = std::find_if(m_listed.begin(), m_listed.end(),
                                  [index](std::size_t listed) { return listed < index; });
  const int row = static_cast<int>(below - m_listed.begin());
  m_listed.insert(below, index);
  return row;
}
