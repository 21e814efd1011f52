#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConfigStore.h"

namespace {

using Pieces = std::vector<std::string>;

TEST(SplitString, PiecesBetweenDelimiters) {
  // The text ";;a;;b;" holds five delimiters and so has six pieces when empty ones are kept, four
  // of them empty.
  struct {
    const char* text;
    const char* delimiters;
    bool bKeepEmpty;
    Pieces expected;
  } const cases[] = {
      {"", ";", false, {}},
      {"", ";", true, {""}},
      {"a", ";", false, {"a"}},
      {"a;b", ";", false, {"a", "b"}},
      {";;a;;b;", ";", false, {"a", "b"}},
      {";;a;;b;", ";", true, {"", "", "a", "", "b", ""}},
      {";", ";", true, {"", ""}},
      {" a ; b", ";", false, {" a ", " b"}},
      {"a,b;c d", ",; ", false, {"a", "b", "c", "d"}},
      {"a;b", "", false, {"a;b"}},
      {"http://10.0.0.1/tarvolo;http://10.0.0.2:81/tarvolo",
       ";",
       false,
       {"http://10.0.0.1/tarvolo", "http://10.0.0.2:81/tarvolo"}},
  };
  for (const auto& c : cases) {
    // The old piece shows that the output is replaced, not appended to.
    Pieces out = {"stale"};
    EXPECT_EQ(SplitString(out, c.text, c.delimiters, c.bKeepEmpty),
              static_cast<int>(c.expected.size()))
        << c.text;
    EXPECT_EQ(out, c.expected) << c.text << " keepEmpty=" << c.bKeepEmpty;
  }
}

}  // namespace
