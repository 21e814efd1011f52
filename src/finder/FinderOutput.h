#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// What became of standard output.
enum class EOutputFailure {
  kNone,
  kClosed,  // its reader went away (a closed pipe): the run ends as other tools do then
  kError,   // a write failed otherwise (a full disk, a descriptor that cannot be written)
};

// What the finder writes, from its main thread only: the servers' lines on standard output, each
// flushed at once, and nothing else there; errors on standard error; and, when standard error is
// a terminal, one progress line there, cut to the terminal's width so that it never wraps, which
// is redrawn in place and cleared before anything else is written and at the end.
//
// Every write to standard output is checked. The first that fails ends the output: nothing more
// is written there, the progress line is cleared, and a failure other than a closed pipe is said
// in one line on standard error. The run then ends at once (Failure()).
class CFinderOutput {
 public:
  // showProgress: whether err is a terminal.
  CFinderOutput(std::FILE* out, std::FILE* err, bool showProgress);
  ~CFinderOutput();  // ClearProgress()
  CFinderOutput(const CFinderOutput&) = delete;
  CFinderOutput& operator=(const CFinderOutput&) = delete;

  // line and its end, flushed. False when it could not be written, now or before.
  bool PrintServer(const std::string& line);
  // text as it is, flushed (the help, the version). False as for PrintServer.
  bool PrintText(const std::string& text);
  // "trevask-find: " + message and its end.
  void PrintError(const std::string& message);
  // The same, only when err is a terminal: a note for the person there, which a script that
  // reads standard error has no use for.
  void PrintForTerminal(const std::string& message);
  // Replaces the progress line with text, when there is one to show.
  void ShowProgress(const std::string& text);
  void ClearProgress();

  EOutputFailure Failure() const { return m_failure; }
  bool Failed() const { return m_failure != EOutputFailure::kNone; }

 private:
  // The widest progress line the terminal shows without wrapping; 0 when it cannot tell.
  std::size_t ProgressWidth() const;
  void FailOutput(int error);

  std::FILE* m_out;
  std::FILE* m_err;
  bool m_bShowProgress;
  std::string m_progress;  // as shown; empty when none is
  EOutputFailure m_failure = EOutputFailure::kNone;
};

// The progress line: the addresses asked out of the total, then, once the sweep has ended, that
// the probes still run; and the servers found so far.
std::string SweepProgressText(int swept, int total, bool sweepEnded, std::size_t found);
