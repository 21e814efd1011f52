#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CallQueue.h"
#include "FakeUiThread.h"
#include "SearchWindow.h"

// The search's window for tests: every call runs on the fake UI thread, as the real window runs
// it, and is recorded. Thread-safe; the accessors return copies.
class CRecordingWindow : public ISearchWindow {
 public:
  explicit CRecordingWindow(CFakeUiThread& ui) : m_ui(ui) {}

  // Wait per swept address: waits[address] for the address logged last, otherwise defaultWait.
  void SetWaits(int defaultWait, std::map<std::string, int> waits);
  // Runs on the UI thread after each line is logged.
  void SetOnLogLine(std::function<void(const std::string&)> onLogLine);
  // Runs on the UI thread after each server found is listed.
  void SetOnServerFound(std::function<void(const std::string&)> onServerFound);

  void LogLine(const std::string& line) override;
  void ClearLog() override;
  void SetStartAddress(std::uint32_t address) override;
  int GetWaitMilliseconds() override;
  void SetSearchControlsIdle(bool idle) override;
  int GetServerRowCount() override;
  std::string GetServerRowText(int row) override;
  void DeleteAllServerRows() override;
  void InsertServerRow(const std::string& text) override;
  void ReportSweepProgress(int swept, int total) override;
  void ReportSweepEnded() override;
  void ReportServerFound(const std::string& url) override;
  void OpenUrl(const std::string& url) override;
  void ShowMessage(const std::string& text) override;
  void CancelPendingCalls() override;

  // Waits until the search has given the controls back `count` times in all (20 s at most).
  bool WaitForIdle(int count);
  // Waits until line has been logged, 20 s at most.
  bool WaitForLogLine(const std::string& line);

  std::vector<std::string> Log() const;   // newest first, as the list box shows it
  std::vector<std::string> Rows() const;  // top first
  std::vector<std::string> Opened() const;
  std::vector<std::string> Messages() const;
  std::vector<std::string> Found() const;
  std::vector<bool> ControlStates() const;  // every SetSearchControlsIdle argument in order
  int IdleCount() const;
  // Every progress report as "swept/total", and "ended" for the end of the sweep, in order.
  std::vector<std::string> Progress() const;

 private:
  bool WaitUntil(const std::function<bool()>& condition);  // m_mutex held while it is evaluated
  // Runs call on the UI thread unless cancelled; true when it ran.
  bool OnUi(const std::function<void()>& call);
  void Changed();  // notify waiters; m_mutex held by the caller

  CFakeUiThread& m_ui;
  // Calls from the search's threads, run on the fake UI thread with the program's cancellable wait.
  std::shared_ptr<CCallQueue> m_calls = std::make_shared<CCallQueue>();
  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  int m_defaultWait = 20;
  std::map<std::string, int> m_waits;
  std::function<void(const std::string&)> m_onLogLine;
  std::function<void(const std::string&)> m_onServerFound;
  std::vector<std::string> m_log;  // newest first
  std::vector<std::string> m_rows;
  std::vector<std::string> m_opened;
  std::vector<std::string> m_messages;
  std::vector<std::string> m_found;
  std::vector<bool> m_controlStates;
  std::vector<std::string> m_progress;
};

// Generous bound for every wait of the search tests.
inline constexpr std::chrono::seconds kSearchTestBound{20};
