#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

// How a run of a program ended and what it wrote.
struct SProgramRun {
  // The exit status, or 128 + the signal's number when a signal ended it (as a shell reports it).
  int status = -1;
  std::string out;
  std::string err;
};

// One run of a program as a script or a terminal runs it: standard output into a pipe, standard
// error into a pipe or into a pseudo-terminal, standard input empty.
class CProgramProcess {
 public:
  CProgramProcess() = default;
  ~CProgramProcess();  // kills and reaps a program still running
  CProgramProcess(const CProgramProcess&) = delete;
  CProgramProcess& operator=(const CProgramProcess&) = delete;

  bool Start(const std::string& program, const std::vector<std::string>& arguments,
             bool stderrOnTerminal = false);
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
  bool Finish(SProgramRun& run, std::chrono::seconds limit);

 private:
  pid_t m_pid = -1;
  int m_outFd = -1;
  int m_errFd = -1;
};

// Runs a program to its end, within limit; a program still running then is killed and its status
// is left -1.
SProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                       std::chrono::seconds limit, bool stderrOnTerminal = false);
