#pragma once

#include <chrono>
#include <memory>

#include "NativeSocket.h"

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
