#include "RecordingSearchWindow.h"

#include "HangGuard.h"
#include "Search.h"

void CRecordingSearchWindow::SetOnLogLine(std::function<void(const std::string&)> onLogLine) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_onLogLine = std::move(onLogLine);
}

void CRecordingSearchWindow::SetOnServerFound(
    std::function<bool(const SFoundServer&)> onServerFound) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_onServerFound = std::move(onServerFound);
}

void CRecordingSearchWindow::SetOnCancel(std::function<void()> onCancel) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_onCancel = std::move(onCancel);
}

void CRecordingSearchWindow::SetOnProgress(std::function<void(const std::string&)> onProgress) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_onProgress = std::move(onProgress);
}

bool CRecordingSearchWindow::WaitUntil(const std::function<bool()>& condition) {
  std::unique_lock<std::mutex> lock(m_mutex);
  return m_changed.wait_for(lock, kSearchTestBound, condition);
}

bool CRecordingSearchWindow::WaitForEnded(int count) {
  return WaitUntil([&] { return m_ended >= count; });
}

bool CRecordingSearchWindow::WaitForLogLine(const std::string& address) {
  return WaitUntil([&] {
    for (const std::string& swept : m_swept) {
      if (swept == address) return true;
    }
    return false;
  });
}

std::vector<std::string> CRecordingSearchWindow::Events() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_events;
}

std::vector<std::string> CRecordingSearchWindow::Swept() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_swept;
}

std::vector<std::string> CRecordingSearchWindow::Shown() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_shown;
}

std::vector<std::vector<std::string>> CRecordingSearchWindow::Finished() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_finished;
}

std::vector<std::string> CRecordingSearchWindow::Progress() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_progress;
}

int CRecordingSearchWindow::EndedCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_ended;
}

int CRecordingSearchWindow::OffThreadCalls() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_offThread;
}

void CRecordingSearchWindow::Record(std::string event) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_ui.IsCurrent()) ++m_offThread;
  m_events.push_back(std::move(event));
  m_changed.notify_all();
}

bool CRecordingSearchWindow::RunOnWindowThread(const std::function<void()>& call) {
  const std::shared_ptr<CCallQueue> calls = m_calls;
  return calls->Run(call, [this, calls] { m_ui.Post([calls] { calls->RunQueuedCalls(); }); });
}

void CRecordingSearchWindow::CancelPendingCalls() {
  std::function<void()> hook;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    hook = m_onCancel;
  }
  if (hook) hook();
  m_calls->Cancel();
}

void CRecordingSearchWindow::ShowSearchStarted() {
  Record("started");
}

void CRecordingSearchWindow::ShowNoLocalAddress() {
  Record("no local address");
}

void CRecordingSearchWindow::LogSweptAddress(const std::string& address) {
  Record("log " + address);
  std::function<void(const std::string&)> hook;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_swept.push_back(address);
    hook = m_onLogLine;
    m_changed.notify_all();
  }
  if (hook) hook(address);
}

void CRecordingSearchWindow::LogSearchInterrupted() {
  Record("interrupted");
}

void CRecordingSearchWindow::RecordProgress(std::string progress) {
  std::function<void(const std::string&)> hook;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_progress.push_back(progress);
    hook = m_onProgress;
  }
  if (hook) hook(progress);
}

void CRecordingSearchWindow::ReportSweepProgress(int swept, int total) {
  RecordProgress(std::to_string(swept) + "/" + std::to_string(total));
}

void CRecordingSearchWindow::ReportSweepEnded() {
  RecordProgress("ended");
}

bool CRecordingSearchWindow::ShowServerFound(const SFoundServer& server) {
  std::function<bool(const SFoundServer&)> hook;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    hook = m_onServerFound;
  }
  const bool shown = !hook || hook(server);
  Record((shown ? "shown " : "not shown ") + server.url);
  if (shown) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_shown.push_back(server.url);
  }
  return shown;
}

void CRecordingSearchWindow::ShowSearchFinished(const std::vector<std::string>& found) {
  std::string joined;
  for (const std::string& url : found) joined += (joined.empty() ? "" : ",") + url;
  Record("finished " + joined);
  std::lock_guard<std::mutex> lock(m_mutex);
  m_finished.push_back(found);
}

void CRecordingSearchWindow::ShowSearchFailed() {
  Record("failed");
}

void CRecordingSearchWindow::ShowSearchEnded() {
  Record("ended");
  std::lock_guard<std::mutex> lock(m_mutex);
  ++m_ended;
  m_changed.notify_all();
}
