#pragma once

#include <chrono>
#include <cstdio>
#include <memory>

#include "NativeSocket.h"

// What the finder takes from its platform beyond the core: its standard streams, its terminal,
// the socket layer and the main thread's wait.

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

// What the finder's main thread waits on: the search socket, and a wake-up given by the search's
// threads when they hand it a call and by a stop request (Ctrl-C, SIGTERM or SIGHUP; on Windows
// Ctrl-C, Ctrl-Break or the console closing). Every wait is bounded by its caller's limit.
//
// One loop per process: its constructor takes the stop requests over until it is destroyed.
class CFinderLoop {
 public:
  CFinderLoop();
  ~CFinderLoop();
  CFinderLoop(const CFinderLoop&) = delete;
  CFinderLoop& operator=(const CFinderLoop&) = delete;

  // False when the wake-up could not be made; the loop cannot be used then.
  bool IsReady() const;
  // Any thread: the current or the next Wait returns at once.
  void Wake();
  // True once a stop has been requested; it stays so.
  bool StopRequested() const { return StopSignal() != 0; }
  // The signal of the first stop request (SIGINT for every stop of a Windows console), else 0.
  int StopSignal() const;
  // Waits until socket (kNoSocket: none) is readable, a wake-up or a stop request comes, or limit
  // passes. True when the socket is readable.
  bool Wait(NativeSocket socket, std::chrono::milliseconds limit);

 private:
  struct SPlatform;
  std::unique_ptr<SPlatform> m_platform;
};
