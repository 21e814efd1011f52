#pragma once

#include <cstddef>

inline constexpr int kExitFound = 0;
inline constexpr int kExitNoneFound = 1;
inline constexpr int kExitError = 2;
// As a shell reports a program ended by a signal: 128 + the signal's number.
inline constexpr int kExitBySignal = 128;
// The numbers of the signals the status names, the same on every platform the finder runs on
// (Windows has no SIGHUP or SIGPIPE of its own, but its statuses follow the same convention).
inline constexpr int kSignalHangUp = 1;
inline constexpr int kSignalInterrupt = 2;
inline constexpr int kSignalPipe = 13;
inline constexpr int kSignalTerminate = 15;

// What became of standard output.
enum class EOutputFailure {
  kNone,
  kClosed,  // its reader went away (a closed pipe): the run ends as other tools do then
  kError,   // a write failed otherwise (a full disk, a descriptor that cannot be written)
};

// How a run of the finder ended.
struct SFinderOutcome {
  // The signal that stopped it (SIGINT for Ctrl-C and the Windows console's stops), or 0.
  int stopSignal = 0;
  bool bFailed = false;  // it could not run: a bad argument, no network, the port in use
  EOutputFailure output = EOutputFailure::kNone;
  std::size_t serversPrinted = 0;
};

// The exit status: a failed output wins, since it ended the run and the reader has not seen the
// list (141 for a closed pipe, as SIGPIPE would have it; else 2); then a stop signal (128 + its
// number), even over servers already printed, since the list is incomplete; then a failure; then
// whether any server was printed.
int FinderExitStatus(const SFinderOutcome& outcome);
