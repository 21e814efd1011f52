// JSON strings made of bytes from the LAN and from conf.dat.

#include <gtest/gtest.h>

#include <string>

#include "ServerLine.h"

namespace {

struct SEscapeCase {
  std::string bytes;
  std::string json;
};

const SEscapeCase kEscapeCases[] = {
    {"", R"("")"},
    {"3.1.4 lab build", R"("3.1.4 lab build")"},
    {"say \"hi\" \\ bye", R"("say \"hi\" \\ bye")"},
    {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
    {std::string("\0\x01\x1b[31m\x1f", 8), R"("\u0000\u0001\u001b[31m\u001f")"},
    {"\x7f", R"("\u007f")"},
    // C1 controls: U+0085 (next line) and U+009B (CSI), written as UTF-8.
    {"\xc2\x85\xc2\x9b", R"("\u0085\u009b")"},
    {"\xe7\x89\x88\xe6\x9c\xac", R"("\u7248\u672c")"},  // 版本
    {"\xe2\x80\xa8", R"("\u2028")"},
    {"\xf0\x9f\x98\x80", R"("\ud83d\ude00")"},  // U+1F600, beyond the BMP
    // Not UTF-8: a stray continuation byte, a cut sequence, an overlong '/', a surrogate, a byte
    // that starts nothing, a code point beyond U+10FFFF.
    {"a\x80z", R"("a\ufffdz")"},
    {"\xe7\x89", R"("\ufffd\ufffd")"},
    {"\xc0\xaf", R"("\ufffd\ufffd")"},
    {"\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")"},
    {"\xff", R"("\ufffd")"},
    {"\xf4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"},
};

TEST(JsonTextTest, EveryControlCharacterAndEveryNonAsciiCharacterIsEscaped) {
  for (const SEscapeCase& escape : kEscapeCases) {
    EXPECT_EQ(JsonString(escape.bytes), escape.json) << testing::PrintToString(escape.bytes);
  }
}

TEST(JsonTextTest, EveryByteValueGivesPlainPrintableAscii) {
  std::string everyByte;
  for (int byte = 0; byte < 256; ++byte) everyByte += static_cast<char>(byte);
  for (const char c : JsonString(everyByte)) {
    EXPECT_TRUE(c >= 0x20 && c < 0x7f) << static_cast<int>(static_cast<unsigned char>(c));
  }
}

struct SPrefixCase {
  std::string bytes;
  std::size_t maxCharacters;
  std::string prefix;
};

const SPrefixCase kPrefixCases[] = {
    {"abcdef", 3, "abc"},
    {"ab", 3, "ab"},
    {"abc", 0, ""},
    // A character is never cut in two.
    {"\xe7\x89\x88\xe6\x9c\xac", 1, "\xe7\x89\x88"},
    {"a\xf0\x9f\x98\x80z", 2, "a\xf0\x9f\x98\x80"},
    // A stray byte counts as one character.
    {"\xff\xfe"
     "abc",
     3,
     "\xff\xfe"
     "a"},
    {"\xe7\x89"
     "abc",
     2, "\xe7\x89"},
};

TEST(JsonTextTest, Utf8PrefixCountsCharactersNotBytes) {
  for (const SPrefixCase& cut : kPrefixCases) {
    EXPECT_EQ(Utf8Prefix(cut.bytes, cut.maxCharacters), cut.prefix)
        << testing::PrintToString(cut.bytes) << " cut at " << cut.maxCharacters;
  }
}

}  // namespace
