#pragma once

#include <string>
#include <vector>

// Reads a file descriptor line by line, through a fixed buffer, with no limit on a line's length.
// Does not own the descriptor.
class CLineReader {
 public:
  explicit CLineReader(int fd);

  // The next line without its LF; a last line without LF counts in full. False at the end of
  // the input, or when reading failed (see Failed).
  bool Next(std::string& line);

  bool Failed() const { return m_bFailed; }

 private:
  bool Fill();

  int m_fd;
  std::vector<char> m_buffer;
  std::size_t m_begin = 0;
  std::size_t m_end = 0;
  bool m_bAtEnd = false;
  bool m_bFailed = false;
};
