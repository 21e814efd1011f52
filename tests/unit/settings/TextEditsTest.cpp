#include <gtest/gtest.h>

#include <string>

#include "SDOMDoc.h"

using namespace std::string_literals;

namespace {

// What has been decoded is not read again: in "^^^J" the first two carets give one caret and ^J
// gives a line feed, while "^^J" ends as the two characters ^J.
TEST(DecodeCaretEscapes, DecodesLeftToRightOnce) {
  struct {
    std::string input;
    std::string expected;
  } const cases[] = {
      {"", ""},      {"plain", "plain"}, {"a^Jb", "a\nb"},     {"^M^J", "\r\n"},     {"^^", "^"},
      {"^^J", "^J"}, {"^^^J", "^\n"},    {"^^^^", "^^"},       {"^j^m^x", "^j^m^x"}, {"^", "^"},
      {"x^", "x^"},  {"^\0J"s, "^\0J"s}, {"^J^J^J", "\n\n\n"},
  };
  for (const auto& c : cases) {
    std::string value = c.input;
    std::string& result = DecodeCaretEscapes(value);
    EXPECT_EQ(&result, &value);
    EXPECT_EQ(value, c.expected) << c.input;
  }
}

// NUL, line ends, \v and \f are not blanks, so they also shield the blanks behind them.
TEST(TrimBlanks, RemovesOnlySpacesAndTabs) {
  struct {
    std::string input;
    std::string right;
    std::string left;
  } const cases[] = {
      {"", "", ""},
      {" \t ", "", ""},
      {"k", "k", "k"},
      {" \tk v\t ", " \tk v", "k v\t "},
      {"\nk\r", "\nk\r", "\nk\r"},
      {"\vk\f", "\vk\f", "\vk\f"},
      {"\0 k \0"s, "\0 k \0"s, "\0 k \0"s},
  };
  for (const auto& c : cases) {
    std::string right = c.input;
    TrimBlanksRight(right);
    EXPECT_EQ(right, c.right) << c.input;
    std::string left = c.input;
    TrimBlanksLeft(left);
    EXPECT_EQ(left, c.left) << c.input;
  }
}

}  // namespace
