#pragma once

#include <cstdint>
#include <string>

#include "LocalNetworks.h"

// What a search needs from the window that shows it. The window implements it; the unit tests
// implement it with a recording object.
//
// Threading: the search calls ShowMessage, ClearLog and the row and control operations from the UI
// thread while starting, and every operation from its sweep and probe threads afterwards. An
// implementation runs each call on its UI thread and returns only when the call has run there.
// After CancelPendingCalls every call returns at once without touching the window, with the
// neutral answer noted beside it.
//
// It speaks of what the search means (a log line, the wait, busy or idle, the list of servers);
// which controls show it is the window's business.
class ISearchWindow : public ILocalNetworksView {
 public:
  // ILocalNetworksView: LogLine puts a line on top of the log; SetStartAddress shows where the
  // search starts.

  // Empties the log.
  virtual void ClearLog() = 0;
  // The wait per swept address in milliseconds, as the user set it. Cancelled: 0.
  virtual int GetWaitMilliseconds() = 0;
  // idle == false: a search runs; the user can stop it, but can neither start another nor change
  // its settings. idle == true: the search is over and all of that is the user's again.
  virtual void SetSearchControlsIdle(bool idle) = 0;

  // The list of servers. Cancelled: a count of 0 and empty texts.
  virtual int GetServerRowCount() = 0;
  virtual std::string GetServerRowText(int row) = 0;  // column 0
  virtual void DeleteAllServerRows() = 0;
  virtual void InsertServerRow(const std::string& text) = 0;  // text only, at index 0

  // The sweep has asked `swept` of its `total` addresses. From the sweep thread, once per
  // address: returns at once, without waiting for the UI thread, which shows it at its own pace.
  virtual void ReportSweepProgress(int swept, int total) = 0;
  // The sweep has ended (done or stopped); the probes still running finish. Returns at once.
  virtual void ReportSweepEnded() = 0;

  // A probe worker found a server: the window lists it (OnServerFound) before this returns.
  virtual void ReportServerFound(const std::string& url) = 0;
  // Hands a URL to the desktop's opener; the result is ignored.
  virtual void OpenUrl(const std::string& url) = 0;
  // A modal message box with an OK button (UI thread only).
  virtual void ShowMessage(const std::string& text) = 0;

  // From now on every call returns at once without touching the window, and every thread already
  // waiting in a call is released. Called from the UI thread at shutdown.
  virtual void CancelPendingCalls() = 0;
};
