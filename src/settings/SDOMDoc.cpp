// SDOMDoc whole: the document, where its lines come from (a file, a text), the rules for one
// line and the edits they make of a key and a value.
#include "SDOMDoc.h"

#include <cstring>
#include <vector>

// Where the parser takes its lines from.
class ILineSource {
 public:
  virtual ~ILineSource() = default;
  // The next line without its LF; a last line without LF counts in full. False at the end of
  // the input, or when reading failed (see Failed).
  virtual bool Next(std::string& line) = 0;
  virtual bool Failed() const = 0;
};

namespace {

constexpr std::size_t kReadBufferSize = 64 * 1024;
constexpr const char* kBlanks = " \t";

// Reads a file descriptor line by line, through a fixed buffer, with no limit on a line's length;
// a read that fails is told in state. Does not own the descriptor.
class CLineReader : public ILineSource {
 public:
  CLineReader(int fd, SFileState& state) : m_fd(fd), m_state(state), m_buffer(kReadBufferSize) {}

  bool Next(std::string& line) override;
  bool Failed() const override { return m_bFailed; }

 private:
  bool Fill();

  int m_fd;
  SFileState& m_state;
  std::vector<char> m_buffer;
  std::size_t m_begin = 0;
  std::size_t m_end = 0;
  bool m_bAtEnd = false;
  bool m_bFailed = false;
};

bool CLineReader::Next(std::string& line) {
  line.clear();
  bool bGotAny = false;
  for (;;) {
    if (m_begin == m_end && !Fill()) return bGotAny && !m_bFailed;
    const char* begin = m_buffer.data() + m_begin;
    const std::size_t available = m_end - m_begin;
    const void* lineFeed = std::memchr(begin, '\n', available);
    if (lineFeed != nullptr) {
      const std::size_t length = static_cast<const char*>(lineFeed) - begin;
      line.append(begin, length);
      m_begin += length + 1;
      return true;
    }
    line.append(begin, available);
    m_begin = m_end;
    bGotAny = true;
  }
}

bool CLineReader::Fill() {
  if (m_bAtEnd || m_bFailed) return false;
  const long n = ReadFromFile(m_fd, m_buffer.data(), m_buffer.size(), m_state);
  if (n > 0) {
    m_begin = 0;
    m_end = static_cast<std::size_t>(n);
    return true;
  }
  (n == 0 ? m_bAtEnd : m_bFailed) = true;
  return false;
}

// The lines of a text held in memory, split as CLineReader splits a file. Does not own the text.
class CTextLines : public ILineSource {
 public:
  explicit CTextLines(std::string_view text) : m_rest(text) {}

  bool Next(std::string& line) override {
    if (m_rest.empty()) return false;
    const std::size_t lineFeed = m_rest.find('\n');
    line.assign(m_rest.substr(0, lineFeed));
    m_rest.remove_prefix(lineFeed == std::string_view::npos ? m_rest.size() : lineFeed + 1);
    return true;
  }
  bool Failed() const override { return false; }

 private:
  std::string_view m_rest;
};

// The text of a line as a C string sees it: up to the first NUL.
std::string_view TextOf(std::string_view line) {
  return line.substr(0, line.find('\0'));
}

// "[x]" with at least one character between the brackets.
bool IsBracketed(std::string_view text) {
  return text.size() > 2 && text.front() == '[' && text.back() == ']';
}

// The character that "^" followed by next stands for; 0 when that pair is no escape.
char DecodedCaretPair(char next) {
  switch (next) {
    case 'J':
      return '\n';
    case 'M':
      return '\r';
    case '^':
      return '^';
    default:
      return 0;
  }
}

}  // namespace

std::string& DecodeCaretEscapes(std::string& value) {
  // One pass with a separate write position: each escape shrinks the string by one.
  std::size_t write = 0;
  for (std::size_t read = 0; read < value.size(); ++read, ++write) {
    char decoded = 0;
    if (value[read] == '^' && read + 1 < value.size()) decoded = DecodedCaretPair(value[read + 1]);
    if (decoded != 0) {
      value[write] = decoded;
      ++read;
    } else {
      value[write] = value[read];
    }
  }
  value.resize(write);
  return value;
}

void TrimBlanksRight(std::string& s) {
  const std::size_t last = s.find_last_not_of(kBlanks);
  s.erase(last == std::string::npos ? 0 : last + 1);
}

void TrimBlanksLeft(std::string& s) {
  s.erase(0, s.find_first_not_of(kBlanks));
}

SDOMDoc::~SDOMDoc() {
  Clear();
}

void SDOMDoc::Clear() {
  m_sections.clear();
  m_pFirstSection = nullptr;
}

SDOMSection* SDOMDoc::AddSection(const std::string& name) {
  auto [it, bInserted] = m_sections.try_emplace(name);
  if (!bInserted) return nullptr;
  it->second.m_name = name;
  return &it->second;
}

SDOMSectionRef SDOMDoc::FindSection(const char* name) const {
  SDOMSectionRef ref;
  if (m_sections.empty() || name == nullptr) return ref;
  // Set before the lookup: a missing name in a non-empty document still yields m_pDoc, with
  // m_pSection null.
  ref.m_pDoc = this;
  const auto it = m_sections.find(name);
  if (it != m_sections.end()) ref.m_pSection = &it->second;
  return ref;
}

bool SDOMSectionRef::GetValue(const char* key, std::string& out) const {
  out.clear();
  if (m_pSection == nullptr || key == nullptr) return false;
  const std::size_t keyLength = std::strlen(key);
  for (const SDOMEntry& entry : m_pSection->m_entries) {
    if (entry.key.size() == keyLength && std::memcmp(entry.key.data(), key, keyLength) == 0) {
      out = entry.value;
      return true;
    }
  }
  return false;
}

bool SDOMDoc::LoadText(std::string_view text) {
  CTextLines lines(text);
  return Parse(lines);
}

bool SDOMDoc::LoadFile(const char* path, SFileState* state) {
  Clear();
  SFileState unasked;
  SFileState& file = state != nullptr ? *state : unasked;
  const int fd = OpenRegularFileForReading(path, file);
  if (fd < 0) return false;
  CLineReader reader(fd, file);
  std::size_t failedLine = 0;
  const bool bOk = Parse(reader, &failedLine);
  CloseFile(fd);
  // A read that failed has said so already.
  if (!bOk && !reader.Failed()) {
    file.state = SFileState::EState::kDamaged;
    file.line = failedLine;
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
