#include "FinderOutput.h"

CFinderOutput::CFinderOutput(std::FILE* out, std::FILE* err, bool showProgress)
    : m_out(out), m_err(err), m_bShowProgress(showProgress) {}

CFinderOutput::~CFinderOutput() {
  ClearProgress();
}

void CFinderOutput::PrintServer(const std::string& line) {
  ClearProgress();
  std::fputs(line.c_str(), m_out);
  std::fputc('\n', m_out);
  std::fflush(m_out);
}

void CFinderOutput::PrintError(const std::string& message) {
  ClearProgress();
  std::fprintf(m_err, "trevask-find: %s\n", message.c_str());
  std::fflush(m_err);
}

void CFinderOutput::ShowProgress(const std::string& text) {
  if (!m_bShowProgress || text == m_progress) return;
  // Carriage return and blanks rather than an erase sequence: any console shows them alike.
  const std::size_t blanks = m_progress.size() > text.size() ? m_progress.size() - text.size() : 0;
  std::fprintf(m_err, "\r%s%s", text.c_str(), std::string(blanks, ' ').c_str());
  if (blanks > 0) std::fprintf(m_err, "\r%s", text.c_str());
  std::fflush(m_err);
  m_progress = text;
}

void CFinderOutput::ClearProgress() {
  if (m_progress.empty()) return;
  std::fprintf(m_err, "\r%s\r", std::string(m_progress.size(), ' ').c_str());
  std::fflush(m_err);
  m_progress.clear();
}

std::string SweepProgressText(int swept, int total, bool sweepEnded, std::size_t found) {
  std::string text = "asked " + std::to_string(swept) + "/" + std::to_string(total) + " addresses";
  if (sweepEnded) text += ", probes still running";
  return text + ", " + std::to_string(found) + (found == 1 ? " server" : " servers") + " found";
}
