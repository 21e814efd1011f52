#pragma once

#include <functional>
#include <string>
#include <vector>

struct SFoundServer;

// What a search needs from whatever shows it (a window, or a terminal). It speaks of what the
// search means; which texts and controls show it is the shower's business.
//
// Threading: the search calls ShowSearchStarted and ShowNoLocalAddress on the window's thread,
// from CSearch::OnStartSearch; from its own threads it makes every other call through
// RunOnWindowThread, so that each runs on the window's thread while the search thread waits, except
// the two progress reports, which come straight from the sweep thread and must not wait.
class ISearchWindow {
 public:
  virtual ~ISearchWindow() = default;

  // Runs call on the window's thread and returns when it has run there; at once when called on
  // that thread. False, without running it, once CancelPendingCalls has been called.
  virtual bool RunOnWindowThread(const std::function<void()>& call) = 0;
  // From now on RunOnWindowThread returns false at once, and every thread already waiting in it
  // is released. Called by CSearch::Shutdown on the window's thread.
  virtual void CancelPendingCalls() = 0;

  // A search starts: it runs until ShowSearchEnded; the user can stop it but start no other.
  virtual void ShowSearchStarted() = 0;
  // The start command found no local network to sweep; no search runs.
  virtual void ShowNoLocalAddress() = 0;
  // The sweep asks this address now (the log's line).
  virtual void LogSweptAddress(const std::string& address) = 0;
  // The sweep was stopped, or could not start.
  virtual void LogSearchInterrupted() = 0;
  // The sweep has asked `swept` of its `total` addresses, after each round of requests. From the
  // sweep thread; returns at once.
  virtual void ReportSweepProgress(int swept, int total) = 0;
  // The sweep has ended (done or stopped); the probes still running finish. From the sweep
  // thread; returns at once.
  virtual void ReportSweepEnded() = 0;
  // A probe worker found a server: its URL, the version file it served and who the host said it
  // was (the window lists the URL; a terminal prints the rest too). True when it is shown now;
  // false when it cannot be (a terminal whose output has failed): the search then has no result
  // to save.
  virtual bool ShowServerFound(const SFoundServer& server) = 0;
  // A complete search found these servers, newest first in the order they were shown (empty:
  // none), after they were saved: the window shows the outcome (nothing found, or the lone server
  // opened) and logs the end of the search.
  virtual void ShowSearchFinished(const std::vector<std::string>& found) = 0;
  // The sweep ran through but could not send one request (the network went, or the socket cannot
  // send): a failure, not a search that found nothing. Nothing is saved.
  virtual void ShowSearchFailed() = 0;
  // The search is over (complete, stopped, failed or failed to start): a new one may start. The
  // last call of every search.
  virtual void ShowSearchEnded() = 0;
};
