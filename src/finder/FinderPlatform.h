#pragma once

#include <cstdio>

// What the finder takes from its platform beyond the core and its wait (FinderLoop.h).

// First thing in main: descriptors 0 to 2 are made valid where they were closed, so that no file
// or socket of the program can take their numbers and receive what is meant for standard output;
// each is opened on the null device the other way round, so that a write to a closed standard
// output still fails. A write to a pipe whose reader has gone then fails (EPIPE) instead of
// ending the process, so that the run can clear its progress line first.
void PrepareStandardStreams();

// True when stream is a terminal (a console on Windows): where a progress line belongs.
bool IsTerminal(std::FILE* stream);

// The width of the terminal (console window) stream is on, in columns; 0 when it cannot tell.
int TerminalColumns(std::FILE* stream);

// The platform's socket layer for as long as it lives: Winsock on Windows, nothing to start on
// POSIX systems.
class CSocketLayer {
 public:
  CSocketLayer();
  ~CSocketLayer();
  CSocketLayer(const CSocketLayer&) = delete;
  CSocketLayer& operator=(const CSocketLayer&) = delete;

  bool IsStarted() const { return m_bStarted; }

 private:
  bool m_bStarted = false;
};
