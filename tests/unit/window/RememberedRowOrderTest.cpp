#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

#include "RememberedRowOrder.h"

namespace {

// Inserts the places in the order their answers come, into a list kept the way the window keeps
// it; the list must end with the last stored on top.
std::vector<std::size_t> ListAsAnswered(const std::vector<std::size_t>& answers) {
  CRememberedRowOrder order;
  std::vector<std::size_t> list;
  for (const std::size_t index : answers) {
    const std::optional<int> row = order.PlaceOf(index);
    if (row) list.insert(list.begin() + *row, index);
  }
  return list;
}

TEST(RememberedRowOrderTest, TheLastStoredIsOnTopWhateverOrderTheAnswersCome) {
  const std::vector<std::vector<std::size_t>> orders = {{0, 2, 3}, {3, 2, 0}, {2, 0, 3},
                                                        {3, 0, 2}, {0},       {}};
  for (const auto& answers : orders) {
    std::vector<std::size_t> expected = answers;
    std::sort(expected.rbegin(), expected.rend());
    EXPECT_EQ(ListAsAnswered(answers), expected) << testing::PrintToString(answers);
  }
}

TEST(RememberedRowOrderTest, NoPlaceOnceClosed) {
  CRememberedRowOrder order;
  EXPECT_EQ(order.PlaceOf(1), 0);
  order.Close();
  EXPECT_EQ(order.PlaceOf(0), std::nullopt);
  EXPECT_EQ(order.PlaceOf(2), std::nullopt);
}

}  // namespace
