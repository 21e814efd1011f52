/*
 * Splits input at LF, dropping the LF but keeping a CR before it. CLineReader refills one buffer
 * from a descriptor and joins pieces of a line across refills; CTextLines shortens a view of text.
 */
#include "LineReader.h"

#include <cerrno>
#include <cstring>

#include "FileRead.h"

namespace {
constexpr std::size_t kBufferSize = 64 * 1024;
}

CLineReader::CLineReader(int fd) : m_fd(fd), m_buffer(kBufferSize) {}

bool CLineReader::Next(std::string& line) {
  line.clear();
  bool bGotAny = false;
  for (;;) {
    // An unterminated last line still counts, so "a\nb" gives "a", "b", then false; after a read
    // error the partial line is refused.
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
  // Both flags stay set, so no read follows the end or an error.
  if (m_bAtEnd || m_bFailed) return false;
  const long n = ReadFromFile(m_fd, m_buffer.data(), m_buffer.size());
  if (n > 0) {
    m_begin = 0;
    m_end = static_cast<std::size_t>(n);
    return true;
  }
  if (n < 0) m_error = errno;
  (n == 0 ? m_bAtEnd : m_bFailed) = true;
  return false;
}

bool CTextLines::Next(std::string& line) {
  if (m_rest.empty()) return false;
  const std::size_t lineFeed = m_rest.find('\n');
  line.assign(m_rest.substr(0, lineFeed));
  // Without the npos case, npos + 1 would wrap to 0 and the last line would repeat forever.
  m_rest.remove_prefix(lineFeed == std::string_view::npos ? m_rest.size() : lineFeed + 1);
  return true;
}
