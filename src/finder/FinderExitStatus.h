#pragma once

#include <cstddef>

inline constexpr int kExitFound = 0;
inline constexpr int kExitNoneFound = 1;
inline constexpr int kExitError = 2;
// As a shell reports a program ended by SIGINT: 128 + 2.
inline constexpr int kExitInterrupted = 130;

// How a run of the finder ended.
struct SFinderOutcome {
  bool bInterrupted = false;  // Ctrl-C, SIGTERM or the console closing stopped it
  bool bFailed = false;       // it could not run: a bad argument, no network, the port in use
  std::size_t serversPrinted = 0;
};

// The exit status: an interruption wins over everything, even over servers already printed,
// since the list is incomplete; then a failure; then whether any server was printed.
int FinderExitStatus(const SFinderOutcome& outcome);
