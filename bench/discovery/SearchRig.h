#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <string>

#include "FakeUiThread.h"
#include "MainWindowLogic.h"
#include "RecordingView.h"

// One search on loopback as the tests run it (fake UI thread, the window's rules on a recording
// view, the real socket
// on 4321), timed: when each log line appeared, and how long the whole search took.
class CSearchRig {
 public:
  CSearchRig();
  ~CSearchRig();
  bool Ready() const { return m_ready; }
  CRecordingView& Window() { return m_view; }

  // Sweeps 127.0.0.1 to .254 and probes what answered; false when it did not end within the
  // window's bound. Seconds from the start command to the controls given back.
  bool Search(double& seconds);
  // Seconds from the start command to the moment line was logged; negative when it never was.
  double LoggedAt(const std::string& line) const;
  // Seconds from the start command to the last server listed; negative when none was.
  double LastServerFoundAt() const;

 private:
  using Clock = std::chrono::steady_clock;
  CFakeUiThread m_ui;
  CRecordingView m_view{m_ui};
  CMainWindowLogic m_logic{m_view};
  bool m_ready = false;
  mutable std::mutex m_mutex;
  Clock::time_point m_start;
  std::map<std::string, Clock::time_point> m_logged;
  Clock::time_point m_lastFound;
};

// Refuses to run outside a network namespace of the benchmark's own.
bool EnterBenchNamespace(const char* benchName);
