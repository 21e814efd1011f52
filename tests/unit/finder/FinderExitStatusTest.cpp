// The exit status of a run, as scripts and monitoring read it, and the line a terminal reads.

#include <gtest/gtest.h>

#include "FinderRuns.h"

namespace {

struct SStatusCase {
  SFinderOutcome outcome;
  int status;
  bool bEveryServer = false;  // --all
};

const SStatusCase kStatusCases[] = {
    {{.serversPrinted = 1}, 0},
    {{.serversPrinted = 7}, 0},
    {{.serversPrinted = 0}, 1},
    {{.bFailed = true}, 2},
    // 128 + the signal, as a shell reports a program the signal ended.
    {{.stopSignal = kSignalInterrupt}, 130},
    {{.stopSignal = kSignalTerminate}, 143},
    {{.stopSignal = kSignalHangUp}, 129},
    // The list of an interrupted run is incomplete, whatever it printed before.
    {{.stopSignal = kSignalTerminate, .serversPrinted = 3}, 143},
    {{.stopSignal = kSignalInterrupt, .bFailed = true}, 130},
    {{.bFailed = true, .serversPrinted = 2}, 2},
    // A failed output ended the run: the reader has not got the list, whatever came after.
    {{.output = EOutputFailure::kClosed, .serversPrinted = 2}, 141},
    {{.stopSignal = kSignalInterrupt, .output = EOutputFailure::kClosed}, 141},
    {{.output = EOutputFailure::kError, .serversPrinted = 2}, 2},
    {{.stopSignal = kSignalTerminate, .output = EOutputFailure::kError}, 2},
    // Without --all a server that answers is enough; with it, every one must.
    {{.serversPrinted = 10, .serversSilent = 1}, 0},
    {{.serversPrinted = 10, .serversSilent = 1}, 3, true},
    {{.serversPrinted = 11}, 0, true},
    // None answered: the status of no server, as without --all.
    {{.serversPrinted = 0, .serversSilent = 11}, 1, true},
    {{}, 1, true},
    // What ended the run comes first, with --all as without it.
    {{.bFailed = true, .serversPrinted = 2, .serversSilent = 1}, 2, true},
    {{.stopSignal = kSignalInterrupt, .serversPrinted = 2, .serversSilent = 1}, 130, true},
    {{.output = EOutputFailure::kClosed, .serversPrinted = 2, .serversSilent = 1}, 141, true},
};

TEST(FinderExitStatusTest, OutputThenStopSignalThenFailureThenWhetherAServerWasPrinted) {
  for (const SStatusCase& status : kStatusCases) {
    EXPECT_EQ(FinderExitStatus(status.outcome, status.bEveryServer), status.status)
        << "signal " << status.outcome.stopSignal << ", failed " << status.outcome.bFailed
        << ", output " << static_cast<int>(status.outcome.output) << ", printed "
        << status.outcome.serversPrinted << ", silent " << status.outcome.serversSilent
        << ", every server " << status.bEveryServer;
  }
}

struct SSummaryCase {
  SFinderOutcome outcome;
  bool bRemembered;
  long long milliseconds;
  const char* summary;
};

const SSummaryCase kSummaryCases[] = {
    {{.serversPrinted = 3}, false, 5249, "3 servers found in 5.2 s"},
    {{.serversPrinted = 1}, false, 5250, "1 server found in 5.3 s"},
    {{}, false, 49, "no server found in 0.0 s"},
    {{.serversPrinted = 0}, false, 2540000, "no server found in 2540.0 s"},
    {{.serversPrinted = 10, .serversSilent = 1},
     true,
     2000,
     "10 of 11 remembered servers answered in 2.0 s"},
    {{.serversSilent = 1}, true, 2000, "0 of 1 remembered server answered in 2.0 s"},
    {{.serversPrinted = 1}, true, 120, "1 of 1 remembered server answered in 0.1 s"},
    {{}, true, 0, "no server found in 0.0 s"},
    // A run that did not reach its end has said why, or stays silent after a stop.
    {{.stopSignal = kSignalInterrupt, .serversPrinted = 2}, false, 1000, ""},
    {{.bFailed = true, .serversPrinted = 2}, true, 1000, ""},
    {{.output = EOutputFailure::kClosed, .serversPrinted = 1}, false, 1000, ""},
    {{.output = EOutputFailure::kError}, true, 1000, ""},
};

TEST(FinderExitStatusTest, SummarySaysHowManyInHowLongOnlyForARunThatReachedItsEnd) {
  for (const SSummaryCase& summary : kSummaryCases) {
    EXPECT_EQ(FinderSummary(summary.outcome, summary.bRemembered,
                            std::chrono::milliseconds(summary.milliseconds)),
              summary.summary);
  }
}

}  // namespace
