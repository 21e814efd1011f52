#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct SSearchProgressView;

// What the window's rules (CMainWindowLogic) need of a toolkit. A front end draws what it is told
// and forwards what the user does; it decides nothing. Every call comes on the UI thread, except
// RunOnUiThread, which any thread may call. Controls are named by their ids (DialogTemplate.h).
class IWindowView {
 public:
  virtual ~IWindowView() = default;

  // Runs call on the UI thread and returns when it has run there; on the UI thread itself, at
  // once. False, without running it, once CancelUiThreadCalls has been called: that releases at
  // once every thread waiting here, and no call queued earlier runs afterwards.
  virtual bool RunOnUiThread(const std::function<void()>& call) = 0;
  virtual void CancelUiThreadCalls() = 0;

  // The server list: a row of two columns inserted before `row`; all rows deleted; the selected
  // row with the lowest index, or -1.
  virtual void InsertRow(int row, const std::string& address, const std::string& action) = 0;
  virtual void DeleteAllRows() = 0;
  virtual int FirstSelectedRow() = 0;

  // The log list: a line inserted on top; all lines deleted.
  virtual void InsertLogLine(const std::string& line) = 0;
  virtual void ClearLog() = 0;

  // An address control (kIdIpStart, kIdIpEnd) shows address, a in the high byte of a.b.c.d.
  virtual void ShowAddress(int id, std::uint32_t address) = 0;
  // The wait's up-down control: its limits and position, and its position now.
  virtual void SetWaitRange(int minimum, int maximum, int position) = 0;
  virtual int WaitPosition() = 0;

  virtual void EnableControl(int id, bool enable) = 0;
  // The control with the focus, or kIdNone.
  virtual int FocusedControl() = 0;
  virtual void FocusControl(int id) = 0;

  // The search's progress bar; while it is visible the front end calls
  // CMainWindowLogic::OnProgressTick every few tens of milliseconds.
  virtual void ShowProgress(const SSearchProgressView& progress) = 0;

  // The search socket (CMainWindowLogic::Socket) has just been bound: from now on the front end
  // watches its descriptor and calls its OnReceive on the UI thread while a datagram waits.
  virtual void WatchSocket() = 0;

  // The window on the middle of the screen it is on.
  virtual void CentreWindow() = 0;
  // A modal message box with an OK button, captioned with the executable's base name.
  virtual void ShowMessage(const std::string& text) = 0;
  // Hands a URL to the desktop's opener; the result is ignored.
  virtual void OpenUrl(const std::string& url) = 0;
};
