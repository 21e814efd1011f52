#pragma once

#include <functional>
#include <string>
#include <vector>

#include "CallQueue.h"
#include "LocalNetworks.h"
#include "SearchWindow.h"

class CFinderLoop;
class CFinderSearchState;

// The search's window interface for the terminal: every call that changes what the terminal
// shows, or reads it, runs on the main thread through the core's cancellable call queue, woken
// through the loop; the rest answer at once from any thread. The only file that knows the
// interface's shape.
class CFinderSearchWindow : public ISearchWindow {
 public:
  // Construct on the main thread, which then runs the queued calls (RunQueuedCalls).
  CFinderSearchWindow(CFinderSearchState& state, CFinderLoop& loop);

  // Main thread: runs the calls the search's threads have handed over.
  void RunQueuedCalls();

  void ShowSearchStarted() override;
  void ShowNoLocalAddress() override;
  void LogSweptAddress(const std::string& address) override;
  void LogSearchInterrupted() override;
  void ReportSweepProgress(int swept, int total) override;
  void ReportSweepEnded() override;
  void ReportServerFound(const SFoundServer& server) override;
  void ShowSearchFinished(const std::vector<std::string>& found) override;
  void ShowSearchEnded() override;
  void CancelPendingCalls() override;

 private:
  // Runs call on the main thread (at once when already on it); false when cancelled.
  bool OnMainThread(const std::function<void()>& call);

  CFinderSearchState& m_state;
  CFinderLoop& m_loop;
  CCallQueue m_calls;
};

// Collecting the local networks shows nothing on a terminal.
class CQuietLocalNetworksView : public ILocalNetworksView {
 public:
  void ShowLocalAddress(std::uint32_t) override {}
  void SetStartAddress(std::uint32_t) override {}
};
