/*
 * Turns the state of a settings file into one line of text for the user; an empty string means
 * that there is nothing to report.
 */
#include "FinderSettings.h"

std::string SettingsFileProblem(const SSettingsFileState& state) {
  using EState = SSettingsFileState::EState;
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
