#pragma once

#include <chrono>

#include "FinderExitStatus.h"
#include "FinderOptions.h"

class CFinderLoop;
class CFinderOutput;

// The longest the main thread waits at a time: the progress line is redrawn at this pace.
inline constexpr std::chrono::milliseconds kFinderTick{100};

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
