#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TrevaskDlg.h"
#include "WindowsHeaders.h"

// Runs the calling thread's messages, dialog keys included, until done() is true or timeoutMs
// (stretched by HangGuard) have passed; returns done(). Waits for messages, never sleeps.
bool PumpUntil(HWND dialog, const std::function<bool()>& done, unsigned timeoutMs = 60000);

// The DPI of the screen the test runs on: the TREVASK_TEST_DPI the test command sets beside
// wine-run's TREVASK_WINE_DPI, else 96.
unsigned TestScreenDpi();

// A control's window text, UTF-8.
std::string WindowText(HWND window);
// "a.b.c.d" of an IP address control.
std::string IpAddressText(HWND control);
// The rows of the server list, column 0 (or the given column), top first.
std::vector<std::string> ServerRows(HWND dialog, int column = 0);

// A message box shown instead of a real one.
struct SShownMessage {
  std::string caption;
  std::string text;
};

// Message boxes and shell opens recorded for the life of the object, never shown or started.
class CRecordedShell {
 public:
  CRecordedShell();
  ~CRecordedShell();
  CRecordedShell(const CRecordedShell&) = delete;
  CRecordedShell& operator=(const CRecordedShell&) = delete;

  std::vector<SShownMessage> messages;
  std::vector<std::string> opened;
};

// A window as the program opens it, run without a loop of its own (modeless), with message boxes
// and opens recorded and settings of its own (the remembered servers given, conf.dat nowhere).
class CWindowFixture {
 public:
  explicit CWindowFixture(std::vector<std::string> remembered = {}, ServerProbe probe = nullptr);
  ~CWindowFixture();

  CTREVASKDlg& Dialog() { return *m_dialog; }
  HWND Window() const { return m_dialog->GetSafeHwnd(); }
  HWND Item(int id) const { return m_dialog->GetDlgItem(id); }
  bool Pump(const std::function<bool()>& done) { return PumpUntil(Window(), done); }
  // A key as the user types it into the control that has the focus, handled before this
  // returns; no other message is run.
  void PressKey(WPARAM key);

  CRecordedShell shell;

 private:
  std::unique_ptr<CTREVASKDlg> m_dialog;
};
