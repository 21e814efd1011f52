#pragma once

#include <string>
#include <string_view>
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

// Reads a file descriptor line by line, through a fixed buffer, with no limit on a line's length.
// Does not own the descriptor.
class CLineReader : public ILineSource {
 public:
  explicit CLineReader(int fd);

  bool Next(std::string& line) override;
  bool Failed() const override { return m_bFailed; }
  // The error number of the read that failed; 0 before one did.
  int Error() const { return m_error; }

 private:
  bool Fill();

  int m_fd;
  std::vector<char> m_buffer;
  std::size_t m_begin = 0;
  std::size_t m_end = 0;
  bool m_bAtEnd = false;
  bool m_bFailed = false;
  int m_error = 0;
};

// The lines of a text held in memory, split as CLineReader splits a file. Does not own the text.
class CTextLines : public ILineSource {
 public:
  explicit CTextLines(std::string_view text) : m_rest(text) {}

  bool Next(std::string& line) override;
  bool Failed() const override { return false; }

 private:
  std::string_view m_rest;
};
