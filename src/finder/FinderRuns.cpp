#include "FinderRuns.h"

#include "ConfigStore.h"
#include "ServerLine.h"

int FinderExitStatus(const SFinderOutcome& outcome) {
  if (outcome.output == EOutputFailure::kClosed) return kExitBySignal + kSignalPipe;
  if (outcome.output == EOutputFailure::kError) return kExitError;
  if (outcome.stopSignal != 0) return kExitBySignal + outcome.stopSignal;
  if (outcome.bFailed) return kExitError;
  return outcome.serversPrinted > 0 ? kExitFound : kExitNoneFound;
}

std::string SettingsFileProblem(const SFileState& state) {
  using EState = SFileState::EState;
  switch (state.state) {
    case EState::kDone:
      break;
    case EState::kMissing:
    case EState::kUnreadable:
      return state.path + ": " + state.cause;
    case EState::kDamaged:
      return state.path + ": not a settings file this program can read (line " +
             std::to_string(state.line) + ")";
    case EState::kNotWritten:
      return state.path + ": cannot be written; the servers found are not remembered";
  }
  return {};
}

std::vector<std::string> SkippedEntriesLines(const SSkippedEntries& skipped) {
  std::vector<std::string> lines;
  for (const std::string& entry : skipped.named) {
    const std::string_view shown = Utf8Prefix(entry, kMostShownEntryCharacters);
    lines.push_back(skipped.source + ": " + JsonString(shown) +
                    (shown.size() < entry.size() ? "..." : "") +
                    " is not an http:// server address; skipped");
  }
  if (skipped.count > skipped.named.size()) {
    lines.push_back(skipped.source + ": " + std::to_string(skipped.count - skipped.named.size()) +
                    " more entries that are not http:// server addresses; skipped");
  }
  return lines;
}
