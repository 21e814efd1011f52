#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CallQueue.h"
#include "FakeUiThread.h"
#include "SearchWindow.h"

struct SFoundServer;

// What a search shows, recorded on a fake UI thread: the search's calls run there through the
// core's cancellable call queue, as a front end runs them, and every call but the two progress
// reports is checked to arrive on that thread. Thread-safe; the accessors return copies.
class CRecordingSearchWindow : public ISearchWindow {
 public:
  explicit CRecordingSearchWindow(CFakeUiThread& ui) : m_ui(ui) {}

  // Hooks, run on the UI thread: after each address logged; for each server found, answering
  // whether it was shown (without a hook, every one is); when the calls are cancelled, before
  // they are.
  void SetOnLogLine(std::function<void(const std::string&)> onLogLine);
  void SetOnServerFound(std::function<bool(const SFoundServer&)> onServerFound);
  void SetOnCancel(std::function<void()> onCancel);
  // Run on the sweep thread after each progress report ("swept/total"; "ended").
  void SetOnProgress(std::function<void(const std::string&)> onProgress);

  // Waits (kSearchTestBound at most) until `count` searches have ended in all; or until address
  // has been logged.
  bool WaitForEnded(int count);
  bool WaitForLogLine(const std::string& address);

  // Every call in order: "started", "no local address", "log ADDRESS", "interrupted",
  // "shown URL", "not shown URL", "finished URL,URL,...", "failed", "ended".
  std::vector<std::string> Events() const;
  // The addresses logged, in order.
  std::vector<std::string> Swept() const;
  // The servers shown, in the order shown.
  std::vector<std::string> Shown() const;
  // What each complete search said it found, newest first.
  std::vector<std::vector<std::string>> Finished() const;
  // Every progress report as "swept/total", and "ended" for the end of the sweep, in order.
  std::vector<std::string> Progress() const;
  int EndedCount() const;
  // Calls that came on another thread than the UI thread (they must not).
  int OffThreadCalls() const;

  // ISearchWindow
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
  // Records an event of the UI thread.
  void Record(std::string event);
  void RecordProgress(std::string progress);
  bool WaitUntil(const std::function<bool()>& condition);  // m_mutex held while it is evaluated

  CFakeUiThread& m_ui;
  // Shared with the posted task, which may run after a cancelled caller has gone.
  std::shared_ptr<CCallQueue> m_calls = std::make_shared<CCallQueue>(m_ui.ThreadId());
  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  std::function<void(const std::string&)> m_onLogLine;
  std::function<bool(const SFoundServer&)> m_onServerFound;
  std::function<void()> m_onCancel;
  std::function<void(const std::string&)> m_onProgress;
  std::vector<std::string> m_events;
  std::vector<std::string> m_swept;
  std::vector<std::string> m_shown;
  std::vector<std::vector<std::string>> m_finished;
  std::vector<std::string> m_progress;
  int m_ended = 0;
  int m_offThread = 0;
};
