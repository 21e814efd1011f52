#include "FinderOutput.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "FinderPlatform.h"

CFinderOutput::CFinderOutput(std::FILE* out, std::FILE* err, bool showProgress)
    : m_out(out), m_err(err), m_bShowProgress(showProgress) {}

CFinderOutput::~CFinderOutput() {
  ClearProgress();
}

bool CFinderOutput::PrintServer(const std::string& line) {
  return PrintText(line + "\n");
}

bool CFinderOutput::PrintText(const std::string& text) {
  if (Failed()) return false;
  ClearProgress();
  // A buffered write may fail only when flushed; errno is the write's either way.
  errno = 0;
  if (std::fputs(text.c_str(), m_out) == EOF || std::fflush(m_out) == EOF) {
    FailOutput(errno);
    return false;
  }
  return true;
}

void CFinderOutput::FailOutput(int error) {
  // EPIPE: the reader has gone, as with `| head -n 1`; other tools end without a word then.
  m_failure = error == EPIPE ? EOutputFailure::kClosed : EOutputFailure::kError;
  ClearProgress();
  if (m_failure == EOutputFailure::kError) {
    PrintError(std::string("standard output: ") +
               (error != 0 ? std::strerror(error) : "the write failed"));
  }
}

void CFinderOutput::PrintError(const std::string& message) {
  ClearProgress();
  std::fprintf(m_err, "trevask-find: %s\n", message.c_str());
  std::fflush(m_err);
}

void CFinderOutput::PrintForTerminal(const std::string& message) {
  if (m_bShowProgress) PrintError(message);
}

std::size_t CFinderOutput::ProgressWidth() const {
  // The last column is left free: a terminal that wraps as soon as it is written would start a
  // second row, which a carriage return no longer reaches.
  const int columns = TerminalColumns(m_err);
  return columns > 1 ? static_cast<std::size_t>(columns - 1) : 0;
}

void CFinderOutput::ShowProgress(const std::string& text) {
  if (!m_bShowProgress || Failed()) return;
  // Asked at every redraw, so that a resized terminal gets a line that fits it.
  const std::size_t width = ProgressWidth();
  const std::string shown = width > 0 ? text.substr(0, width) : text;
  if (shown == m_progress) return;
  // Carriage return and blanks rather than an erase sequence: any console shows them alike.
  std::size_t blanks = m_progress.size() > shown.size() ? m_progress.size() - shown.size() : 0;
  if (width > 0) blanks = std::min(blanks, width - shown.size());
  std::fprintf(m_err, "\r%s%s", shown.c_str(), std::string(blanks, ' ').c_str());
  if (blanks > 0) std::fprintf(m_err, "\r%s", shown.c_str());
  std::fflush(m_err);
  m_progress = shown;
}

void CFinderOutput::ClearProgress() {
  if (m_progress.empty()) return;
  const std::size_t width = ProgressWidth();
  const std::size_t blanks = width > 0 ? std::min(m_progress.size(), width) : m_progress.size();
  std::fprintf(m_err, "\r%s\r", std::string(blanks, ' ').c_str());
  std::fflush(m_err);
  m_progress.clear();
}

std::string SweepProgressText(int swept, int total, bool sweepEnded, std::size_t found) {
  std::string text = "asked " + std::to_string(swept) + "/" + std::to_string(total) + " addresses";
  if (sweepEnded) text += ", probes still running";
  return text + ", " + std::to_string(found) + (found == 1 ? " server" : " servers") + " found";
}
