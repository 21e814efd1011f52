/*
 * Checks how SDOMDoc turns text and files into sections of plain and bracketed entries, and how
 * lookups read them back. A table of named cases goes through LoadText, and Dump flattens each
 * resulting document into one printable string that is compared with the expected one. The file
 * tests pick some rows of the same table by name and send them through LoadFile, so renaming a row
 * can break them. The lookup tests skip the parser and fill a document by hand. Each test gets a
 * fresh fixture, so no document or directory is shared between tests.
 */
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "SDOMDoc.h"
#include "TestFiles.h"

using namespace std::string_literals;

namespace {

// Bytes made visible: control characters, NUL and bytes above 0x7e as \xNN.
std::string Visible(const std::string& bytes) {
  std::string out;
  // The byte must be unsigned: as a negative char, 0xc3 would fail the range test too, but would
  // then print as \xffffffc3 and not fit the buffer.
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      // Needs five bytes: the backslash, the x, two digits and the closing NUL.
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      out += escaped;
    }
  }
  return out;
}

// Keeps the stored order and repeated keys, so k=1 followed by k=2 gives {k=1,k=2}.
std::string DumpEntries(const std::vector<SDOMEntry>& entries) {
  std::string out = "{";
  for (const SDOMEntry& entry : entries) {
    // The opening brace is already one character, so a greater size means that an entry came
    // before.
    if (out.size() > 1) out += ",";
    out += Visible(entry.key) + "=" + Visible(entry.value);
  }
  return out + "}";
}

// Sections in map order as [name]{plain entries}{bracketed entries}; the first section read is
// marked with "*".
std::string Dump(const SDOMDoc& doc) {
  std::string out;
  for (const auto& [name, section] : doc.Sections()) {
    if (!out.empty()) out += " ";
    // Compares addresses, which works because the loop binds references to the map's own elements;
    // a copied section would never match.
    if (doc.FirstSection() == &section) out += "*";
    out += "[" + Visible(name) + "]" + DumpEntries(section.m_entries) +
           DumpEntries(section.m_bracketEntries);
  }
  return out;
}

// The content is a std::string, written with the s suffix, so that bytes behind a NUL are kept.
// The dump is in the form Dump gives and is empty for refused text.
struct SParseCase {
  const char* name;
  std::string content;
  bool bLoaded;
  const char* dump;
};

// A byte-order mark keeps the first line from starting with '[', so the header is skipped; a
// following k=v then stands before any header and the load fails, while without it the load
// succeeds with nothing. The NUL rows fix an order of steps: the CR is dropped from the whole line
// first, a value is cut at its NUL before its brackets are tested, but a header needs its ']' at
// the end of the whole line. So k=[x]\0y is bracketed and [s]\0 is no header.
const SParseCase kParseCases[] = {
    {"EmptyFile", ""s, true, ""},
    {"OnlyCommentsAndBlankLines", "# a\n; b\n\n\r\n#[s]\n"s, true, ""},
    {"EmptyBracketsAreNoHeader", "[]\n"s, true, ""},
    {"Header", "[a]\n"s, true, "*[a]{}{}"},
    {"HeaderNameNotTrimmed", "[ a ]\n"s, true, "*[ a ]{}{}"},
    {"HeaderWithEquals", "[a=b]\n"s, true, "*[a=b]{}{}"},
    {"BlankBeforeHeaderIsNoHeader", " [a]\n"s, true, ""},
    {"UnclosedHeaderSkipped", "[a\n"s, true, ""},
    {"KeyBeforeHeader", "k=v\n[a]\n"s, false, ""},
    {"EmptyKeyBeforeHeaderSkipped", "=v\n \t= v\n"s, true, ""},
    {"RepeatedHeaderLosesEverything", "[a]\nk=v\n[b]\nk=w\n[a]\n"s, false, ""},
    {"KeyTrimmedValueNot", "[s]\n\t k \t= v \n"s, true, "*[s]{k= v }{}"},
    {"SecondEqualsInValue", "[s]\nk==v\n"s, true, "*[s]{k==v}{}"},
    {"EmptyValue", "[s]\nk=\n"s, true, "*[s]{k=}{}"},
    {"LinesWithoutEqualsSkipped", "[s]\nk\n \t\n\r\n"s, true, "*[s]{}{}"},
    {"EmptyKeyInSectionSkipped", "[s]\n=v\n  =v\n"s, true, "*[s]{}{}"},
    {"BracketedValue", "[s]\nk=[x]\n"s, true, "*[s]{}{k=x}"},
    {"BracketedValueNotDecoded", "[s]\nk=[a^Jb]\n"s, true, "*[s]{}{k=a^Jb}"},
    {"TwoBracketsArePlain", "[s]\nk=[]\n"s, true, "*[s]{k=[]}{}"},
    {"BlankBeforeBracketIsPlain", "[s]\nk= [x]\n"s, true, "*[s]{k= [x]}{}"},
    {"CaretEscapes", "[s]\na=x^Jy\nb=^M\nc=^^J\nd=^x\ne=^\nf=^j^m\n"s, true,
     "*[s]{a=x\\x0ay,b=\\x0d,c=^J,d=^x,e=^,f=^j^m}{}"},
    {"SameKeyTwiceBothKept", "[s]\nk=1\nk=2\n"s, true, "*[s]{k=1,k=2}{}"},
    {"CaseMatters", "[USER]\nip=1\nIP=2\n[user]\n"s, true, "*[USER]{ip=1,IP=2}{} [user]{}{}"},
    {"CommentOnlyAtFirstCharacter", "[s]\n#k=v\n;k=v\n #k=v\nk;=v\n"s, true, "*[s]{#k=v,k;=v}{}"},
    {"LastLineWithoutLineFeed", "[s]\nk=v"s, true, "*[s]{k=v}{}"},
    {"CrLfLineEnds", "[s]\r\nk=v\r\nb=[x]\r\n"s, true, "*[s]{k=v}{b=x}"},
    {"OnlyOneCrDropped", "[s]\nk=v\r\r\n"s, true, "*[s]{k=v\\x0d}{}"},
    {"EntriesGoToTheirSection", "[s]\nk=1\n[t]\nk=2\n"s, true, "*[s]{k=1}{} [t]{k=2}{}"},
    {"ByteOrderMarkHidesHeader", "\xEF\xBB\xBF[s]\nk=v\n"s, false, ""},
    {"ByteOrderMarkWithoutEntries", "\xEF\xBB\xBF[s]\n"s, true, ""},
    {"NamesOrderedAsUnsignedBytes", "[\xC3\xA9]\n[ba]\n[b]\n[B]\n"s, true,
     "[B]{}{} [b]{}{} [ba]{}{} *[\\xc3\\xa9]{}{}"},
    {"NulEndsValue", "[s]\nk=a\0b\n"s, true, "*[s]{k=a}{}"},
    {"NulBeforeEqualsHidesIt", "k\0=v\n[s]\nj\0=v\n"s, true, "*[s]{}{}"},
    {"NulEndsSectionName", "[a\0b]\nk=v\n"s, true, "*[a]{k=v}{}"},
    {"NulCutNamesCollide", "[a\0b]\n[a\0c]\n"s, false, ""},
    {"NulAtEndHidesHeader", "[s]\0\n"s, true, ""},
    {"CrDroppedBehindNul", "[s]\nk=v\0x\r\n"s, true, "*[s]{k=v}{}"},
    {"NulAtLineStart", "\0k=v\n"s, true, ""},
    {"NulMakesBracketedValue", "[s]\nk=[x]\0y\n"s, true, "*[s]{}{k=x}"},
    {"HeaderNameOnlyNul", "[\0]\n"s, true, "*[]{}{}"},
};

// Names the case in test listings (ctest shows it in place of the index).
void PrintTo(const SParseCase& c, std::ostream* out) {
  *out << c.name;
}

class SDOMDocParseTest : public testing::TestWithParam<SParseCase> {};

TEST_P(SDOMDocParseTest, LoadsByTheRules) {
  const SParseCase& c = GetParam();
  SDOMDoc doc;
  EXPECT_EQ(doc.LoadText(c.content), c.bLoaded);
  EXPECT_EQ(Dump(doc), c.dump);
  // Dump walks the sections only, so a first-section pointer left behind in an emptied document
  // would not show there.
  if (!c.bLoaded) {
    EXPECT_EQ(doc.FirstSection(), nullptr);
  }
}

// Makes each row a test of its own, so a failing row does not stop the others.
INSTANTIATE_TEST_SUITE_P(Cases, SDOMDocParseTest, testing::ValuesIn(kParseCases));

class SDOMDocFileTest : public testing::Test {
 protected:
  // A fatal failure here keeps the test body from running without its directory.
  void SetUp() override { ASSERT_TRUE(m_dir.Created()); }

  // Loads path with stderr captured into m_errors and what came of the file into m_file.
  bool Load(SDOMDoc& doc, const std::string& path) {
    // Starts from a blank state, so that nothing from an earlier load in the same test can pass
    // for a result of this one.
    m_file = SFileState{};
    // GoogleTest allows one stderr capture at a time, so each must be ended before the next Load.
    testing::internal::CaptureStderr();
    const bool bLoaded = doc.LoadFile(path.c_str(), &m_file);
    m_errors = testing::internal::GetCapturedStderr();
    return bLoaded;
  }

  CTempDirectory m_dir;
  std::string m_errors;
  SFileState m_file;
};

using EState = SFileState::EState;

// The file door reads what the text door reads; a parse error names the line that broke the
// rules and prints nothing: the program decides what to show.
TEST_F(SDOMDocFileTest, FileReadsLikeItsTextAndReportsTheLineThatBrokeTheRules) {
  const std::pair<const char*, std::size_t> kCases[] = {{"CaretEscapes", 0},
                                                        {"CrLfLineEnds", 0},
                                                        {"NulEndsValue", 0},
                                                        {"KeyBeforeHeader", 1},
                                                        {"RepeatedHeaderLosesEverything", 5}};
  for (const auto& [caseName, failedLine] : kCases) {
    // A std::string makes the search below compare characters; two const char pointers would
    // compare addresses. It also gives the lambda an ordinary variable to capture.
    const std::string name = caseName;
    SCOPED_TRACE(name);
    const auto c = std::find_if(std::begin(kParseCases), std::end(kParseCases),
                                [&](const SParseCase& each) { return each.name == name; });
    // Stops before c is dereferenced if no row has this name.
    ASSERT_NE(c, std::end(kParseCases));
    WriteFile(m_dir.File("conf.dat"), c->content);
    SDOMDoc fromFile;
    EXPECT_EQ(Load(fromFile, m_dir.File("conf.dat")), c->bLoaded);
    EXPECT_EQ(m_errors, "");
    EXPECT_EQ(Dump(fromFile), c->dump);
    if (!c->bLoaded) {
      EXPECT_EQ(m_file.state, EState::kDamaged);
      EXPECT_EQ(m_file.line, failedLine);
    }
  }
}

// Missing, or there but no regular file: told apart, with the system's words for the cause. A
// directory would read as empty and a FIFO without writer would block: neither may pass.
TEST_F(SDOMDocFileTest, FilesThatCannotBeReadAreToldApart) {
  ASSERT_TRUE(std::filesystem::create_directory(m_dir.File("dir")));
  // A regular file used as a folder: the path plain/conf.dat runs through it, which counts as
  // missing, not unreadable.
  WriteFile(m_dir.File("plain"), "[a]\n");
  struct {
    const char* name;
    EState state;
    const char* cause;
  } cases[] = {
      {"absent.dat", EState::kMissing, "No such file or directory"},
      {"dir", EState::kUnreadable, "Is a directory"},
#ifndef _WIN32
      {"plain/conf.dat", EState::kMissing, "Not a directory"},
      {"fifo", EState::kUnreadable, "not a regular file"},
#endif
  };
#ifndef _WIN32
  ASSERT_EQ(::mkfifo(m_dir.File("fifo").c_str(), 0644), 0);
#endif
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SDOMDoc doc;
    // Gives the document something to lose, so that the empty sections below prove that a failed
    // load clears it.
    ASSERT_TRUE(doc.LoadText("[old]\n"));
    EXPECT_FALSE(Load(doc, m_dir.File(c.name)));
    EXPECT_EQ(m_errors, "");
    EXPECT_EQ(m_file.state, c.state);
    EXPECT_EQ(m_file.cause, c.cause);
    EXPECT_TRUE(doc.Sections().empty());
  }
  SDOMDoc doc;
  // A null path is refused, and the state argument may be left out.
  EXPECT_FALSE(doc.LoadFile(nullptr));
}

// The second load must drop [a] and move the first-section mark to [b]. Refused text and an absent
// file must empty the document too, which is why it is filled again between the two.
TEST_F(SDOMDocFileTest, EveryLoadStartsEmpty) {
  SDOMDoc doc;
  ASSERT_TRUE(doc.LoadText("[a]\nk=1\n"));
  ASSERT_TRUE(doc.LoadText("[b]\nk=2\n"));
  EXPECT_EQ(Dump(doc), "*[b]{k=2}{}");
  EXPECT_FALSE(doc.LoadText("[c]\n[c]\n"));
  EXPECT_EQ(Dump(doc), "");
  ASSERT_TRUE(doc.LoadText("[b]\nk=2\n"));
  EXPECT_FALSE(Load(doc, m_dir.File("absent")));
  EXPECT_EQ(Dump(doc), "");
}

TEST_F(SDOMDocFileTest, LinesHaveNoLengthLimit) {
  // Lines longer than the reader's buffer, so that each one spans several reads.
  const std::string longValue(3 * 1024 * 1024 + 7, 'v');
  // The section name is 204800 bytes long, so headers are tested as well as values. The short j=1
  // behind the long value shows that reading goes on at the right place.
  const std::string longName(200 * 1024, 'n');
  WriteFile(m_dir.File("long"), "[" + longName + "]\r\nk=" + longValue + "\r\nj=1\r\n");
  SDOMDoc doc;
  ASSERT_TRUE(Load(doc, m_dir.File("long")));
  std::string value;
  EXPECT_TRUE(doc.FindSection(longName.c_str()).GetValue("k", value));
  EXPECT_EQ(value, longValue);
  EXPECT_TRUE(doc.FindSection(longName.c_str()).GetValue("j", value));
  EXPECT_EQ(value, "1");
}

// The section is built to trip a careless lookup: a repeated key, a key that begins with another
// key, an empty value and a bracketed entry.
class SDOMDocLookupTest : public testing::Test {
 protected:
  void SetUp() override {
    SDOMSection* section = m_doc.AddSection("s");
    ASSERT_NE(section, nullptr);
    section->m_entries = {{"k", "first"}, {"kk", "long"}, {"k", "second"}, {"e", ""}};
    section->m_bracketEntries = {{"b", "bracketed"}};
  }
  SDOMDoc m_doc;
};

// A reference tells three outcomes apart: an empty document gives two null pointers, a missing
// name sets only the document, and a found name sets both. Names are case-sensitive, so "S" does
// not find "s".
TEST_F(SDOMDocLookupTest, FindSection) {
  SDOMDoc empty;
  const SDOMSectionRef none = empty.FindSection("s");
  EXPECT_EQ(none.m_pDoc, nullptr);
  EXPECT_EQ(none.m_pSection, nullptr);

  const SDOMSectionRef missing = m_doc.FindSection("S");
  EXPECT_EQ(missing.m_pDoc, &m_doc);
  EXPECT_EQ(missing.m_pSection, nullptr);

  const SDOMSectionRef found = m_doc.FindSection("s");
  EXPECT_EQ(found.m_pDoc, &m_doc);
  ASSERT_NE(found.m_pSection, nullptr);
  EXPECT_EQ(found.m_pSection->m_name, "s");
}

// The first of two equal keys wins, and bracketed entries are not found. An empty value counts as
// found, so only the result tells e from a missing key.
TEST_F(SDOMDocLookupTest, GetValue) {
  struct {
    const char* section;
    const char* key;
    bool bFound;
    const char* value;
  } const cases[] = {
      {"s", "k", true, "first"}, {"s", "kk", true, "long"}, {"s", "e", true, ""},
      {"s", "K", false, ""},     {"s", "b", false, ""},     {"t", "k", false, ""},
  };
  for (const auto& c : cases) {
    // The old text shows that a miss empties the output instead of leaving it alone.
    std::string out = "stale";
    EXPECT_EQ(m_doc.FindSection(c.section).GetValue(c.key, out), c.bFound) << c.key;
    EXPECT_EQ(out, c.value) << c.key;
  }
}

TEST_F(SDOMDocLookupTest, AddSectionRefusesExistingName) {
  EXPECT_EQ(m_doc.AddSection("s"), nullptr);
  // The refused call must leave the existing section with its four entries.
  EXPECT_EQ(m_doc.Sections().at("s").m_entries.size(), 4u);
  EXPECT_NE(m_doc.AddSection("S"), nullptr);
  m_doc.Clear();
  EXPECT_TRUE(m_doc.Sections().empty());
  // The first-section pointer must be reset with the map, or it would point at a destroyed
  // section.
  EXPECT_EQ(m_doc.FirstSection(), nullptr);
}

}  // namespace
