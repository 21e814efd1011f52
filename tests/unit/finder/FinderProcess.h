#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

// How a run of a program ended and what it wrote.
struct SProgramRun {
  // The exit status, or 128 + the signal's number when a signal ended it (as a shell reports it).
  int status = -1;
  std::string out;
  std::string err;
};

// Where a program's standard output and standard error go.
struct SProgramStreams {
  enum class EOut { kPipe, kFile, kClosed };
  EOut out = EOut::kPipe;
  std::string outFile = {};            // kFile: opened for writing
  bool bErrOnTerminal = false;         // standard error on a pseudo-terminal, else into a pipe
  unsigned short terminalColumns = 0;  // the terminal's width; 0: unknown to the program
};

// One run of a program as a script or a terminal runs it: standard output into a pipe (or a
// file, or closed), standard error into a pipe or into a pseudo-terminal, standard input empty.
class CProgramProcess {
 public:
  CProgramProcess() = default;
  ~CProgramProcess();  // kills and reaps a program still running
  CProgramProcess(const CProgramProcess&) = delete;
  CProgramProcess& operator=(const CProgramProcess&) = delete;

  bool Start(const std::string& program, const std::vector<std::string>& arguments,
             bool stderrOnTerminal = false);
  bool Start(const std::string& program, const std::vector<std::string>& arguments,
             const SProgramStreams& streams);
  void Signal(int signal);
  // Standard error on a terminal only: keeps that terminal full of bytes of its own until the
  // program's main thread is blocked writing there, which it stays until Finish reads the
  // terminal. False after the bound (stretched by HangGuard).
  bool BlockMainThreadOnTerminal();
  // Waits until an eventfd of the program has been written and not read since: a thread has woken
  // the main thread, which has not woken up yet. False after the bound (stretched by HangGuard).
  bool WaitUntilWakeUpPending() const;
  // Reads both streams to their end and reaps the program. False when limit (stretched by
  // HangGuard) passes first: the program is killed then, and run holds what it wrote until then.
  // Reads what the program writes until seen(run) holds; false when limit passes first or both
  // streams end before. The program runs on.
  bool ReadUntil(SProgramRun& run, const std::function<bool(const SProgramRun&)>& seen,
                 std::chrono::seconds limit);
  // Closes the reading end of standard output's pipe, as `head -n 1` does once it has its line.
  void CloseOutput();
  // Reads both streams to their end and reaps the program. False when limit passes first: the
  // program is killed then, and run holds what it wrote until then.
  bool Finish(SProgramRun& run, std::chrono::seconds limit);

 private:
  pid_t m_pid = -1;
  // Reads what is there until deadline; false when deadline passes or both streams end.
  bool ReadSome(SProgramRun& run, std::chrono::steady_clock::time_point deadline);

  int m_outFd = -1;
  int m_errFd = -1;
};

// Runs a program to its end, within limit; a program still running then is killed and its status
// is left -1.
SProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                       std::chrono::seconds limit, bool stderrOnTerminal = false);
SProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                       std::chrono::seconds limit, const SProgramStreams& streams);

// What a terminal of columns columns shows after text was written to it from a blank screen at
// its top left: its rows, trailing blanks removed, blank rows at the end dropped. Knows what the
// programs under test write to a terminal: printable text, carriage return and line end; a
// character written past the last column goes to the start of the next row.
std::vector<std::string> TerminalScreen(const std::string& text, unsigned short columns);
