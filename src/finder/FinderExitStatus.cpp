/*
 * Maps a run's outcome to a process status through early returns, so the order of the tests is the
 * precedence.
 */
#include "FinderExitStatus.h"

int FinderExitStatus(const SFinderOutcome& outcome) {
  if (outcome.output == EOutputFailure::kClosed) return kExitBySignal + kSignalPipe;
  if (outcome.output == EOutputFailure::kError) return kExitError;
  if (outcome.stopSignal != 0) return kExitBySignal + outcome.stopSignal;
  if (outcome.bFailed) return kExitError;
  return outcome.serversPrinted > 0 ? kExitFound : kExitNoneFound;
}
