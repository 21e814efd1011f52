#pragma once

#include <cstdio>

// What the finder takes from its platform beyond the core and its wait (FinderLoop.h).

// True when stream is a terminal (a console on Windows): where a progress line belongs.
bool IsTerminal(std::FILE* stream);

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
