#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "SweepProgress.h"

class CFinderOutput;
struct SFoundServer;

// One search as the terminal follows it. Everything but the progress belongs to the main thread;
// the progress is reported by the sweep without waiting for it.
class CFinderSearchState {
 public:
  CFinderSearchState(CFinderOutput& output, bool json);

  // A server was found: its line goes out at once. Once the output has failed, the servers found
  // are forgotten, so that nothing is saved.
  void ServerFound(const SFoundServer& server);
  // The search ran to its end (it found servers or not).
  void SearchFinished() { m_bFinished = true; }
  // The search is over, complete or not; nothing of it runs any more on the main thread's behalf.
  void SearchEnded() { m_bEnded = true; }

  bool Finished() const { return m_bFinished; }
  bool Ended() const { return m_bEnded; }
  // The servers found, newest first: the order in which the window lists and saves them.
  const std::vector<std::string>& Found() const { return m_found; }

  CSweepProgress& Progress() { return m_progress; }
  // The progress line for the terminal.
  std::string ProgressText() const;

 private:
  CFinderOutput& m_output;
  bool m_bJson;
  std::vector<std::string> m_found;
  bool m_bFinished = false;
  bool m_bEnded = false;
  CSweepProgress m_progress;
};
