// SDOMDoc's parser, its two front doors and the rules for one line.
#include <cstring>
#include <string_view>

#include "CaretEscapes.h"
#include "FileRead.h"
#include "LineReader.h"
#include "SDOMDoc.h"
#include "TrimBlanks.h"

namespace {

// The text of a line as a C string sees it: up to the first NUL.
std::string_view TextOf(std::string_view line) {
  return line.substr(0, line.find('\0'));
}

// "[x]" with at least one character between the brackets.
bool IsBracketed(std::string_view text) {
  return text.size() > 2 && text.front() == '[' && text.back() == ']';
}

}  // namespace

bool SDOMDoc::LoadText(std::string_view text) {
  CTextLines lines(text);
  return Parse(lines);
}

bool SDOMDoc::LoadFile(const char* path, SDOMLoadFailure* failure) {
  Clear();
  SFileReadFailure openFailure;
  const int fd = OpenRegularFileForReading(path, &openFailure);
  if (fd < 0) {
    if (failure != nullptr) {
      failure->kind = openFailure.bMissing ? SDOMLoadFailure::EKind::kMissing
                                           : SDOMLoadFailure::EKind::kUnreadable;
      failure->cause = openFailure.cause;
    }
    return false;
  }
  CLineReader reader(fd);
  std::size_t failedLine = 0;
  const bool bOk = Parse(reader, &failedLine);
  CloseFile(fd);
  if (!bOk && failure != nullptr) {
    failure->kind =
        reader.Failed() ? SDOMLoadFailure::EKind::kUnreadable : SDOMLoadFailure::EKind::kDamaged;
    failure->cause = reader.Failed() ? ErrorText(reader.Error()) : std::string();
    failure->line = reader.Failed() ? 0 : failedLine;
  }
  return bOk;
}

bool SDOMDoc::Parse(ILineSource& source, std::size_t* failedLine) {
  Clear();
  std::string line;
  SDOMSection* current = nullptr;
  bool bOk = true;
  std::size_t count = 0;
  while (bOk && source.Next(line)) {
    ++count;
    bOk = ReadLine(line, current);
  }
  if (!bOk && failedLine != nullptr) *failedLine = count;
  if (source.Failed()) bOk = false;
  if (!bOk) Clear();
  return bOk;
}

// The tests for empty, comment, CR and header look at the whole line, NUL bytes included; names,
// keys and values end at the first NUL.
bool SDOMDoc::ReadLine(std::string& line, SDOMSection*& current) {
  if (line.empty()) return true;
  if (line[0] == '#' || line[0] == ';') return true;
  if (line.back() == '\r') line.pop_back();
  if (IsBracketed(line)) return ReadHeader(line, current);
  return ReadEntry(line, current);
}

bool SDOMDoc::ReadHeader(const std::string& line, SDOMSection*& current) {
  const std::string_view between = std::string_view(line).substr(1, line.size() - 2);
  SDOMSection* section = AddSection(std::string(TextOf(between)));
  if (section == nullptr) return false;
  current = section;
  if (m_pFirstSection == nullptr) m_pFirstSection = section;
  return true;
}

bool SDOMDoc::ReadEntry(const std::string& line, SDOMSection* current) {
  const std::string_view text = TextOf(line);
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) return true;
  std::string key(text.substr(0, equals));
  TrimBlanksRight(key);
  TrimBlanksLeft(key);
  if (key.empty()) return true;
  if (current == nullptr) return false;
  std::string value(text.substr(equals + 1));
  if (IsBracketed(value)) {
    current->m_bracketEntries.push_back({std::move(key), value.substr(1, value.size() - 2)});
  } else {
    current->m_entries.push_back({std::move(key), std::move(DecodeCaretEscapes(value))});
  }
  return true;
}
