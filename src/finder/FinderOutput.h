#pragma once

#include <cstdio>
#include <string>

// What the finder writes, from its main thread only: the servers' lines on standard output, each
// flushed at once, and nothing else there; errors on standard error; and, when standard error is
// a terminal, one progress line there that is redrawn in place and cleared before anything else
// is written and at the end.
class CFinderOutput {
 public:
  // showProgress: whether err is a terminal.
  CFinderOutput(std::FILE* out, std::FILE* err, bool showProgress);
  ~CFinderOutput();  // ClearProgress()
  CFinderOutput(const CFinderOutput&) = delete;
  CFinderOutput& operator=(const CFinderOutput&) = delete;

  // line and its end, flushed.
  void PrintServer(const std::string& line);
  // "trevask-find: " + message and its end.
  void PrintError(const std::string& message);
  // Replaces the progress line with text, when there is one to show.
  void ShowProgress(const std::string& text);
  void ClearProgress();

 private:
  std::FILE* m_out;
  std::FILE* m_err;
  bool m_bShowProgress;
  std::string m_progress;  // as shown; empty when none is
};

// The progress line: the addresses asked out of the total, then, once the sweep has ended, that
// the probes still run; and the servers found so far.
std::string SweepProgressText(int swept, int total, bool sweepEnded, std::size_t found);
