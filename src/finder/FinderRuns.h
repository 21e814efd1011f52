#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "FinderOptions.h"
#include "FinderOutput.h"

class CFinderLoop;
struct SFileState;
struct SSkippedEntries;

// The finder's runs: how each ends, the exit status that follows, and what they say about a
// settings file they could not use.

inline constexpr int kExitFound = 0;
inline constexpr int kExitNoneFound = 1;
inline constexpr int kExitError = 2;
// --remembered --all: some remembered server did not answer, while others did.
inline constexpr int kExitSomeSilent = 3;
// As a shell reports a program ended by a signal: 128 + the signal's number.
inline constexpr int kExitBySignal = 128;
// The numbers of the signals the status names, the same on every platform the finder runs on
// (Windows has no SIGHUP or SIGPIPE of its own, but its statuses follow the same convention).
inline constexpr int kSignalHangUp = 1;
inline constexpr int kSignalInterrupt = 2;
inline constexpr int kSignalPipe = 13;
inline constexpr int kSignalTerminate = 15;

// How a run of the finder ended.
struct SFinderOutcome {
  // The signal that stopped it (SIGINT for Ctrl-C and the Windows console's stops), or 0.
  int stopSignal = 0;
  bool bFailed = false;  // it could not run: a bad argument, no network, the port in use
  EOutputFailure output = EOutputFailure::kNone;
  std::size_t serversPrinted = 0;
  // --remembered: the remembered servers that did not answer, those it could not ask included.
  std::size_t serversSilent = 0;
};

// The exit status: a failed output wins, since it ended the run and the reader has not seen the
// list (141 for a closed pipe, as SIGPIPE would have it; else 2); then a stop signal (128 + its
// number), even over servers already printed, since the list is incomplete; then a failure; then
// whether any server was printed (1 when none was); and with everyServer (--all) whether every
// remembered one answered (3 when some did not).
int FinderExitStatus(const SFinderOutcome& outcome, bool everyServer = false);

// What the finder says about a settings file that could not be read or written: the file and the
// cause, for a line "trevask-find: " + this on standard error.
std::string SettingsFileProblem(const SFileState& state);

// The most of a skipped entry that its line shows, in characters.
inline constexpr std::size_t kMostShownEntryCharacters = 80;

// What the finder says about the entries of one list that the store left out, a line each for
// "trevask-find: " + it on standard error: each entry named (quoted and escaped as a JSON string,
// so that nothing in it reaches the terminal, and cut after kMostShownEntryCharacters), then one
// line for those beyond the ones named.
std::vector<std::string> SkippedEntriesLines(const SSkippedEntries& skipped);

// The longest the main thread waits at a time: the progress line is redrawn at this pace.
inline constexpr std::chrono::milliseconds kFinderTick{100};

// The line that ends a run that ran to its end, for a terminal: how many servers it found (of
// how many remembered, for --remembered) in how many seconds. Empty after a stop, a failure or a
// failed output, which have had their say.
std::string FinderSummary(const SFinderOutcome& outcome, bool remembered,
                          std::chrono::milliseconds took);

// The finder's two runs, on the main thread, once the socket layer, libcurl and the loop are
// set up. Each prints as it goes and says how it ended; a stop request ends either promptly,
// with nothing written.

// Sweeps every local /24 network with the core's search on the search port and prints each
// server the moment it is found; with --save a complete search that found servers writes
// conf.dat as the window does.
SFinderOutcome RunSearch(const SFinderOptions& options, CFinderLoop& loop, CFinderOutput& output);

// Sweeps nothing: re-probes the servers conf.dat remembers, as the window does at its start, and
// prints the ones that answer in their remembered order.
SFinderOutcome RunRememberedServers(const SFinderOptions& options, CFinderLoop& loop,
                                    CFinderOutput& output);
