#include "FinderExitStatus.h"

int FinderExitStatus(const SFinderOutcome& outcome) {
  if (outcome.bInterrupted) return kExitInterrupted;
  if (outcome.bFailed) return kExitError;
  return outcome.serversPrinted > 0 ? kExitFound : kExitNoneFound;
}
