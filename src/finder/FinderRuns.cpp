#include "FinderRuns.h"

#include "ConfigStore.h"
#include "ServerLine.h"

int FinderExitStatus(const SFinderOutcome& outcome, bool everyServer) {
  if (outcome.output == EOutputFailure::kClosed) return kExitBySignal + kSignalPipe;
  if (outcome.output == EOutputFailure::kError) return kExitError;
  if (outcome.stopSignal != 0) return kExitBySignal + outcome.stopSignal;
  if (outcome.bFailed) return kExitError;
  if (outcome.serversPrinted == 0) return kExitNoneFound;
  return everyServer && outcome.serversSilent > 0 ? kExitSomeSilent : kExitFound;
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

namespace {

// Tenths of a second, rounded: "5.2 s".
std::string SecondsText(std::chrono::milliseconds took) {
  const long long tenths = (took.count() + 50) / 100;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
}

std::string Servers(std::size_t count) {
  return count == 1 ? " server" : " servers";
}

}  // namespace

std::string FinderSummary(const SFinderOutcome& outcome, bool remembered,
                          std::chrono::milliseconds took) {
  if (outcome.stopSignal != 0 || outcome.bFailed || outcome.output != EOutputFailure::kNone) {
    return {};
  }
  const std::string in = " in " + SecondsText(took);
  const std::size_t printed = outcome.serversPrinted;
  const std::size_t asked = printed + outcome.serversSilent;
  if (remembered && asked > 0) {
    return std::to_string(printed) + " of " + std::to_string(asked) + " remembered" +
           Servers(asked) + " answered" + in;
  }
  if (printed == 0) return "no server found" + in;
  return std::to_string(printed) + Servers(printed) + " found" + in;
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
