// The exit status of a run, as scripts and monitoring read it.

#include <gtest/gtest.h>

#include "FinderExitStatus.h"

namespace {

struct SStatusCase {
  SFinderOutcome outcome;
  int status;
};

const SStatusCase kStatusCases[] = {
    {{.serversPrinted = 1}, 0},
    {{.serversPrinted = 7}, 0},
    {{.serversPrinted = 0}, 1},
    {{.bFailed = true}, 2},
    {{.bInterrupted = true}, 130},
    // The list of an interrupted run is incomplete, whatever it printed before.
    {{.bInterrupted = true, .serversPrinted = 3}, 130},
    {{.bInterrupted = true, .bFailed = true}, 130},
    {{.bFailed = true, .serversPrinted = 2}, 2},
};

TEST(FinderExitStatusTest, InterruptionThenFailureThenWhetherAServerWasPrinted) {
  for (const SStatusCase& status : kStatusCases) {
    EXPECT_EQ(FinderExitStatus(status.outcome), status.status)
        << "interrupted " << status.outcome.bInterrupted << ", failed " << status.outcome.bFailed
        << ", printed " << status.outcome.serversPrinted;
  }
}

}  // namespace
