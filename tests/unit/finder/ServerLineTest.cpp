// A server's line on standard output: its URL, or its JSON object.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ServerLine.h"

namespace {

struct SVersionCase {
  std::string versionFile;
  std::string line;
};

std::string Repeat(const std::string& text, int times) {
  std::string repeated;
  for (int i = 0; i < times; ++i) repeated += text;
  return repeated;
}

// Exactly 64 one-byte characters, so a cut one place off shows at the end: k64 + "5" must lose
// only the 5. This and kHan must stay above kVersionCases, whose rows copy them while the objects
// here are initialized in order.
const std::string k64 = Repeat("v", 60) + "1234";
const std::string kHan = "\xe7\x89\x88";  // 版, three bytes

// A CR alone ends the first line just as a line feed does, and an empty first line gives an empty
// version instead of moving on to the next. 65 Han characters are 195 bytes and keep 192. Of 70
// bytes that are no UTF-8, each counts as one character, so 64 stay.
const SVersionCase kVersionCases[] = {
    {"3.1.4 lab build\n", "3.1.4 lab build"},
    {"7.3.1 (moved)\r\nsecond line\r\n", "7.3.1 (moved)"},
    {"5.0.", "5.0."},
    {"mac\rline", "mac"},
    {"\nafter an empty first line", ""},
    {k64 + "5", k64},
    {k64, k64},
    // The cut counts characters, not bytes.
    {Repeat(kHan, 65), Repeat(kHan, 64)},
    {Repeat("\xff", 70), Repeat("\xff", 64)},
};

TEST(ServerLineTest, VersionIsTheFirstLineCutAt64Characters) {
  for (const SVersionCase& version : kVersionCases) {
    EXPECT_EQ(VersionLine(version.versionFile), version.line)
        << testing::PrintToString(version.versionFile);
  }
}

// The port is empty when a colon follows the host with no usable number behind it; without such a
// colon it is 80.
struct SPlaceCase {
  std::string url;
  std::string address;
  std::optional<int> port;
};

// The colon in ?x=1:2 stands behind the path's slash, so it starts no port. 65536 is one more than
// a 16-bit port can hold.
const SPlaceCase kPlaceCases[] = {
    {"http://10.77.0.11/tarvolo", "10.77.0.11", 80},
    {"http://10.77.0.10:81/tarvolo", "10.77.0.10", 81},
    {"http://10.77.0.10:8080", "10.77.0.10", 8080},
    {"http://server.example/tarvolo?x=1:2", "server.example", 80},
    {"http://10.0.0.1:/tarvolo", "10.0.0.1", std::nullopt},
    {"http://10.0.0.1:http/tarvolo", "10.0.0.1", std::nullopt},
    {"http://10.0.0.1:65536/tarvolo", "10.0.0.1", std::nullopt},
    {"http://10.0.0.1:-1/tarvolo", "10.0.0.1", std::nullopt},
};

TEST(ServerLineTest, AddressAndPortComeFromTheUrl) {
  for (const SPlaceCase& place : kPlaceCases) {
    const SServerPlace found = PlaceOfServerUrl(place.url);
    EXPECT_EQ(found.address, place.address) << place.url;
    EXPECT_EQ(found.port, place.port) << place.url;
  }
}

TEST(ServerLineTest, JsonLineCarriesUrlAddressPortAndEscapedVersion) {
  EXPECT_EQ(ServerLine("http://10.77.0.10:81/tarvolo", true, std::string("3.1.4 lab build\n")),
            R"({"url":"http://10.77.0.10:81/tarvolo","address":"10.77.0.10","port":81,)"
            R"("version":"3.1.4 lab build","name":null,"mac":null})");
  // The version is cut at the line feed, which drops the last brace, and what is left is escaped:
  // ESC, the quote and BEL change, the other brace stays.
  EXPECT_EQ(ServerLine("http://10.77.0.35/tarvolo", true, std::string("\x1b[2J\"}\x07\n{")),
            R"({"url":"http://10.77.0.35/tarvolo","address":"10.77.0.35","port":80,)"
            R"("version":"\u001b[2J\"}\u0007","name":null,"mac":null})");
  // No answer from the version file: the version is unknown, not empty.
  EXPECT_EQ(ServerLine("http://10.0.0.1:x/t\"", true, std::nullopt),
            R"({"url":"http://10.0.0.1:x/t\"","address":"10.0.0.1","port":null,"version":null,)"
            R"("name":null,"mac":null})");
  // The host's name and MAC from its node-status answer, the name escaped as the LAN sent it.
  EXPECT_EQ(ServerLine("http://10.77.0.11/tarvolo", true, std::string("1"),
                       {"TAR\"VO\x01", "52:54:00:12:34:ab"}),
            R"({"url":"http://10.77.0.11/tarvolo","address":"10.77.0.11","port":80,)"
            R"("version":"1","name":"TAR\"VO\u0001","mac":"52:54:00:12:34:ab"})");
}

// The long literal is split behind \x9b because a hex escape would also take in the digits 31 that
// follow.
TEST(ServerLineTest, PlainLineIsTheUrlOnOneLine) {
  EXPECT_EQ(ServerLine("http://10.77.0.11/tarvolo", false, std::string("ignored")),
            "http://10.77.0.11/tarvolo");
  // The line feed, ESC and DEL each become one '?'.
  EXPECT_EQ(ServerLine("http://10.0.0.1/a\nb\x1b\x7f", false, std::nullopt),
            "http://10.0.0.1/a?b??");
  // A C1 control in UTF-8 (CSI, U+009B) is one '?'; the characters around it stay as written.
  EXPECT_EQ(ServerLine("http://10.0.0.1/\xc2\x9b"
                       "31m\xc2\xa0\xe7\x89\x88\xc2",
                       false, std::nullopt),
            "http://10.0.0.1/?31m\xc2\xa0\xe7\x89\x88\xc2");
}

// The third argument becomes the last JSON field, "answered".
TEST(ServerLineTest, RememberedLineSaysWhetherTheServerAnswered) {
  EXPECT_EQ(RememberedServerLine("http://10.0.0.7/tarvolo", true, true, std::string("7.0\n")),
            R"({"url":"http://10.0.0.7/tarvolo","address":"10.0.0.7","port":80,)"
            R"("version":"7.0","name":null,"mac":null,"answered":true})");
  // One that did not answer has no version, whatever was asked before.
  EXPECT_EQ(RememberedServerLine("http://10.0.0.8:81/tarvolo", true, false, std::string("8.0")),
            R"({"url":"http://10.0.0.8:81/tarvolo","address":"10.0.0.8","port":81,)"
            R"("version":null,"name":null,"mac":null,"answered":false})");
  // The plain form has no place for the answer, so it is the cleaned URL alone.
  EXPECT_EQ(RememberedServerLine("http://10.0.0.7/tarvolo\x1b", false, true, std::nullopt),
            "http://10.0.0.7/tarvolo?");
}

}  // namespace
