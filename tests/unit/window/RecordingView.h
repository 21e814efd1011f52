#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "CallQueue.h"
#include "FakeUiThread.h"
#include "HangGuard.h"
#include "SearchProgressView.h"
#include "WindowView.h"

// The window's view for tests: records what the window's rules draw and answers what they ask.
// Calls from other threads run on the fake UI thread with the program's cancellable wait, as a
// front end runs them. Thread-safe; the accessors return copies.
class CSearch;

class CRecordingView : public IWindowView {
 public:
  explicit CRecordingView(CFakeUiThread& ui) : m_ui(ui) {}

  struct SRow {
    std::string address;
    std::string action;
    bool operator==(const SRow&) const = default;
  };

  // What the user did: the wait's position is defaultWait; the rows selected; the control with
  // the focus. With SteerWaitsOf, each round of a search waits waits[its first address], otherwise
  // defaultWait, so that a test can hold the sweep at one address and let it run elsewhere.
  void SetWaits(int defaultWait, std::map<std::string, int> waits);
  void SteerWaitsOf(CSearch& search);
  void SetSelectedRow(int row);
  void SetFocus(int id);
  // Hooks run on the UI thread: after each log line, after each server listed (a row with an
  // action), and when the calls are cancelled (before they are).
  void SetOnLogLine(std::function<void(const std::string&)> onLogLine);
  void SetOnServerFound(std::function<void(const std::string&)> onServerFound);
  void SetOnCancel(std::function<void()> onCancel);

  // Waits (20 s at most) until "开始查找" has been enabled `count` times in all, which a search
  // does as it ends; or until line has been logged.
  bool WaitForIdle(int count);
  bool WaitForLogLine(const std::string& line);

  std::vector<std::string> Log() const;   // newest first, as the list box shows it
  std::vector<std::string> Rows() const;  // column 0, top first
  std::vector<SRow> FullRows() const;
  std::vector<std::string> Opened() const;
  std::vector<std::string> Messages() const;
  // Every server listed in the order listed.
  std::vector<std::string> Found() const;
  // Every state "开始查找" was switched to, in order; and how often it was enabled.
  std::vector<bool> ControlStates() const;
  int IdleCount() const;
  // Every switch of a control's state, in order.
  std::vector<std::pair<int, bool>> EnableCalls() const;
  // Every control's last state; true for one never switched.
  bool IsEnabled(int id) const;
  int Focus() const;
  std::vector<SSearchProgressView> ProgressShown() const;
  int CentredCount() const;
  // How often the view was told to watch the search socket.
  int WatchCount() const;
  std::uint32_t Address(int id) const;
  int WaitMinimum() const;
  int WaitMaximum() const;

  // IWindowView
  bool RunOnUiThread(const std::function<void()>& call) override;
  void CancelUiThreadCalls() override;
  void InsertRow(int row, const std::string& address, const std::string& action) override;
  void DeleteAllRows() override;
  int FirstSelectedRow() override;
  void InsertLogLine(const std::string& line) override;
  void ClearLog() override;
  void ShowAddress(int id, std::uint32_t address) override;
  void SetWaitRange(int minimum, int maximum, int position) override;
  int WaitPosition() override;
  void EnableControl(int id, bool enable) override;
  int FocusedControl() override;
  void FocusControl(int id) override;
  void ShowProgress(const SSearchProgressView& progress) override;
  void WatchSocket() override;
  void CentreWindow() override;
  void ShowMessage(const std::string& text) override;
  void OpenUrl(const std::string& url) override;

 private:
  bool WaitUntil(const std::function<bool()>& condition);  // m_mutex held while it is evaluated

  CFakeUiThread& m_ui;
  // Shared with the posted task, which may run after a cancelled caller has gone.
  std::shared_ptr<CCallQueue> m_calls = std::make_shared<CCallQueue>(m_ui.ThreadId());
  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  int m_defaultWait = 20;
  std::map<std::string, int> m_waits;
  int m_waitMinimum = 0;
  int m_waitMaximum = 0;
  int m_selectedRow = -1;
  int m_focus = 0;
  int m_centred = 0;
  int m_watched = 0;
  std::function<void(const std::string&)> m_onLogLine;
  std::function<void(const std::string&)> m_onServerFound;
  std::function<void()> m_onCancel;
  std::vector<std::string> m_log;
  std::vector<SRow> m_rows;
  std::vector<std::string> m_opened;
  std::vector<std::string> m_messages;
  std::vector<std::string> m_found;
  std::vector<bool> m_startStates;
  std::map<int, bool> m_enabled;
  std::vector<std::pair<int, bool>> m_enableCalls;
  std::map<int, std::uint32_t> m_addresses;
  std::vector<SSearchProgressView> m_progress;
};
