#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "CallQueue.h"
#include "LocalNetworks.h"
#include "SearchWindow.h"
#include "SweepProgress.h"

class CFinderLoop;
class CFinderOutput;
struct SFoundServer;

// What RunSearch (FinderRuns.h) keeps of a search on the main thread, and the window interface
// through which the search's threads hand it over.

// One search as the terminal follows it. Everything but the progress belongs to the main thread;
// the progress is reported by the sweep without waiting for it.
class CFinderSearchState {
 public:
  CFinderSearchState(CFinderOutput& output, bool json);

  // A server was found: its line goes out at once. False when it could not be written, now or
  // before: the reader has not seen the list, so the search must remember none of it.
  bool ServerFound(const SFoundServer& server);
  // The search ran to its end (it found servers or not).
  void SearchFinished() { m_bFinished = true; }
  // The sweep could not send one request.
  void SearchFailed() { m_bSendFailed = true; }
  // The search is over, complete or not; nothing of it runs any more on the main thread's behalf.
  void SearchEnded() { m_bEnded = true; }

  bool Finished() const { return m_bFinished; }
  bool SendFailed() const { return m_bSendFailed; }
  bool Ended() const { return m_bEnded; }
  // The servers printed so far.
  std::size_t Printed() const { return m_nPrinted; }

  CSweepProgress& Progress() { return m_progress; }
  // The progress line for the terminal.
  std::string ProgressText() const;

 private:
  CFinderOutput& m_output;
  bool m_bJson;
  std::size_t m_nPrinted = 0;
  bool m_bFinished = false;
  bool m_bSendFailed = false;
  bool m_bEnded = false;
  CSweepProgress m_progress;
};

// The search's window interface for the terminal: the search's threads hand their calls to the
// main thread through the core's cancellable call queue, woken through the loop.
class CFinderSearchWindow : public ISearchWindow {
 public:
  // Construct on the main thread, which then runs the queued calls (RunQueuedCalls).
  CFinderSearchWindow(CFinderSearchState& state, CFinderLoop& loop);

  // Main thread: runs the calls the search's threads have handed over.
  void RunQueuedCalls();

  bool RunOnWindowThread(const std::function<void()>& call) override;
  void CancelPendingCalls() override;
  void ShowSearchStarted() override;
  void ShowNoLocalAddress() override;
  void LogSweptAddress(const std::string& address) override;
  void LogSearchInterrupted() override;
  void ReportSweepProgress(int swept, int total) override;
  void ReportSweepEnded() override;
  bool ShowServerFound(const SFoundServer& server) override;
  void ShowSearchFinished(const std::vector<std::string>& found) override;
  void ShowSearchFailed() override;
  void ShowSearchEnded() override;

 private:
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
