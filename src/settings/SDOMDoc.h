#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "FileAccess.h"

// Reader of section/key text files:
//
//   [section]
//   key=value
//   # comment
//
// Lines end with LF; one CR before it is dropped. A line starting with '#' or ';' is a comment.
// A header is a line longer than two characters that starts with '[' and ends with ']'; the name
// between them is not trimmed. In key=value lines the key is trimmed of blanks, the value is
// kept as written; ^J, ^M and ^^ in a value stand for LF, CR and ^. A value written as [text]
// is kept apart as a bracketed entry. A NUL byte ends the text of its line. Byte strings
// throughout: no character set is converted and nothing limits the length of a line.

// One key=value line.
struct SDOMEntry {
  std::string key;
  std::string value;
};

// One section with its entries in file order; a key may repeat.
struct SDOMSection {
  std::string m_name;
  std::vector<SDOMEntry> m_entries;
  std::vector<SDOMEntry> m_bracketEntries;  // values that were written as [text], brackets off
};

class ILineSource;
class SDOMDoc;

// Answer of SDOMDoc::FindSection. Owns nothing; valid until the document is cleared or destroyed.
struct SDOMSectionRef {
  // The first plain entry of exactly this key copied into out: true. No section or no such key:
  // out emptied, false. Bracketed entries are not looked at.
  bool GetValue(const char* key, std::string& out) const;

  const SDOMSection* m_pSection = nullptr;  // the section found, or null
  const SDOMDoc* m_pDoc = nullptr;          // the document searched; null when it held no section
};

class SDOMDoc {
 public:
  // Names compared byte by byte as unsigned values, a prefix before the longer name.
  using SectionMap = std::map<std::string, SDOMSection>;

  SDOMDoc() = default;
  ~SDOMDoc();  // Clear()
  SDOMDoc(const SDOMDoc&) = delete;
  SDOMDoc& operator=(const SDOMDoc&) = delete;

  // Replaces the content with what text holds, line by line as a file would. False after a
  // parse error (a section header repeats a name, or a key=value line comes before the first
  // header), leaving the document empty. Writes nothing anywhere.
  bool LoadText(std::string_view text);

  // The same from the file at path; a file that cannot be opened or read as a regular file is a
  // parse error as well. Writes nothing anywhere either: what came of the file goes to state, when
  // one is given (kDone, kMissing, kUnreadable, or kDamaged with the line), and each program
  // decides what to show of it.
  bool LoadFile(const char* path, SFileState* state = nullptr);

  // Deletes every section with its entries.
  void Clear();

  // A new empty section of this name; null, changing nothing, when the name exists already.
  SDOMSection* AddSection(const std::string& name);

  // The section of exactly this name (see SDOMSectionRef).
  SDOMSectionRef FindSection(const char* name) const;

  const SectionMap& Sections() const { return m_sections; }
  // The section of the first header read since the last Clear; null while there is none.
  const SDOMSection* FirstSection() const { return m_pFirstSection; }

 private:
  // The parser itself: replaces the content with the lines of source; false after a parse error
  // or a failed read, leaving the document empty.
  bool Parse(ILineSource& source, std::size_t* failedLine = nullptr);
  bool ReadLine(std::string& line, SDOMSection*& current);
  bool ReadHeader(const std::string& line, SDOMSection*& current);
  bool ReadEntry(const std::string& line, SDOMSection* current);

  SectionMap m_sections;
  SDOMSection* m_pFirstSection = nullptr;
};

// The parser's edits of a value and a key, as it applies them.

// Decodes in place ^J to LF, ^M to CR and ^^ to ^, left to right; a produced character is not
// scanned again. Any other caret is left alone. Returns value.
std::string& DecodeCaretEscapes(std::string& value);

// Remove the trailing, respectively leading, run of spaces and tabs; nothing else is a blank.
void TrimBlanksRight(std::string& s);
void TrimBlanksLeft(std::string& s);
