#pragma once

#include <string>
#include <vector>

struct SFoundServer;

// What a search needs from whatever shows it (a window, or a terminal). It speaks of what the
// search means; which texts and controls show it is the shower's business.
//
// Threading: ShowSearchStarted and ShowNoLocalAddress come from the thread that called
// CSearch::OnStartSearch (the UI thread); every other call may come from the search's sweep and
// probe threads. A window runs each call on its UI thread and returns only when it has run there.
// After CancelPendingCalls every call returns at once, with the neutral answer noted beside it.
class ISearchWindow {
 public:
  virtual ~ISearchWindow() = default;

  // A search starts: it runs until ShowSearchEnded; the user can stop it but start no other.
  virtual void ShowSearchStarted() = 0;
  // The start command found no local network to sweep; no search runs.
  virtual void ShowNoLocalAddress() = 0;
  // The sweep asks this address now (the log's line).
  virtual void LogSweptAddress(const std::string& address) = 0;
  // The sweep was stopped, or could not start.
  virtual void LogSearchInterrupted() = 0;
  // The sweep has asked `swept` of its `total` addresses; from the sweep thread, after each round
  // of requests. Returns at once, without waiting for the UI thread.
  virtual void ReportSweepProgress(int swept, int total) = 0;
  // The sweep has ended (done or stopped); the probes still running finish. Returns at once.
  virtual void ReportSweepEnded() = 0;
  // A probe worker found a server: its URL, the version file it served and who the host said it
  // was (the window lists the URL; a terminal prints the rest too). Shown before this returns.
  virtual void ReportServerFound(const SFoundServer& server) = 0;
  // A complete search found these servers, newest first (empty: none), after they were saved:
  // the window shows the outcome (nothing found, or the lone server opened) and logs the end of
  // the search.
  virtual void ShowSearchFinished(const std::vector<std::string>& found) = 0;
  // The search is over (complete, stopped or failed to start): a new one may start. The last
  // call of every search.
  virtual void ShowSearchEnded() = 0;
  // From now on every call returns at once, and every thread already waiting in a call is
  // released. Called by CSearch::Shutdown on the thread that owns the search.
  virtual void CancelPendingCalls() = 0;
};
