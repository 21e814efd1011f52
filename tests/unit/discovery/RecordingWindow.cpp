/*
 * Serves the search as its window in tests and records what the search does to it. Most calls go
 * through OnUi, which runs them on the fake UI thread; there they change the recorded lists under
 * m_mutex and wake waiting tests. Progress reports skip that thread and take only the mutex. A
 * test sets waits and hooks first, starts a search, waits with WaitForIdle or WaitForLogLine, and
 * then reads copies through the accessors.
 */
#include "RecordingWindow.h"

#include <algorithm>
#include <memory>

#include "Search.h"

// A caller already on the UI thread runs the call directly, since queueing it and waiting would
// block the very thread that has to run it. The lambdas passed in capture the caller's locals by
// reference, so a call must not run once OnUi has returned.
bool CRecordingWindow::OnUi(const std::function<void()>& call) {
  if (m_ui.IsCurrent()) {
    if (m_calls->IsCancelled()) return false;
    call();
    return true;
  }
  // The queue is shared with the posted task, which may run after a cancelled caller has gone.
  const std::shared_ptr<CCallQueue> calls = m_calls;
  return calls->Run(call, [this, calls] { m_ui.Post([calls] { calls->RunQueuedCalls(); }); });
}

void CRecordingWindow::Changed() {
  // Wakes all waiters because each may be waiting for a different condition.
  m_changed.notify_all();
}

void CRecordingWindow::SetWaits(int defaultWait, std::map<std::string, int> waits) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_defaultWait = defaultWait;
  m_waits = std::move(waits);
}

void CRecordingWindow::SetOnLogLine(std::function<void(const std::string&)> onLogLine) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_onLogLine = std::move(onLogLine);
}

void CRecordingWindow::SetOnServerFound(std::function<void(const std::string&)> onServerFound) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_onServerFound = std::move(onServerFound);
}

void CRecordingWindow::LogLine(const std::string& line) {
  OnUi([&] {
    std::function<void(const std::string&)> hook;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      // Newest first: GetWaitMilliseconds relies on front() being the line logged last.
      m_log.insert(m_log.begin(), line);
      // Copied under the lock but called after it is released. m_mutex is not recursive, so a hook
      // that read Log() or replaced itself would otherwise deadlock.
      hook = m_onLogLine;
      Changed();
    }
    if (hook) hook(line);
  });
}

void CRecordingWindow::ClearLog() {
  OnUi([&] {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_log.clear();
    Changed();
  });
}

// Ignored: the address is not recorded and no accessor offers it.
void CRecordingWindow::SetStartAddress(std::uint32_t) {}

int CRecordingWindow::GetWaitMilliseconds() {
  // Stays 0 when the call was cancelled and the lambda never ran.
  int wait = 0;
  OnUi([&] {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_log.empty() ? m_waits.end() : m_waits.find(m_log.front());
    wait = it == m_waits.end() ? m_defaultWait : it->second;
  });
  return wait;
}

void CRecordingWindow::SetSearchControlsIdle(bool idle) {
  OnUi([&] {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_controlStates.push_back(idle);
    Changed();
  });
}

// Not through the UI thread: the window takes these without making the sweep wait.
void CRecordingWindow::ReportSweepProgress(int swept, int total) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Nobody is woken here, as neither WaitForIdle nor WaitForLogLine looks at m_progress.
  m_progress.push_back(std::to_string(swept) + "/" + std::to_string(total));
}

void CRecordingWindow::ReportSweepEnded() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_progress.push_back("ended");
}

int CRecordingWindow::GetServerRowCount() {
  int count = 0;
  OnUi([&] {
    std::lock_guard<std::mutex> lock(m_mutex);
    count = static_cast<int>(m_rows.size());
  });
  return count;
}

std::string CRecordingWindow::GetServerRowText(int row) {
  std::string text;
  OnUi([&] {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A row out of range gives an empty text, the same as a cancelled call.
    if (row >= 0 && row < static_cast<int>(m_rows.size())) text = m_rows[row];
  });
  return text;
}

void CRecordingWindow::DeleteAllServerRows() {
  OnUi([&] {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rows.clear();
    Changed();
  });
}

void CRecordingWindow::InsertServerRow(const std::string& text) {
  OnUi([&] {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rows.insert(m_rows.begin(), text);
    Changed();
  });
}

void CRecordingWindow::ReportServerFound(const std::string& url) {
  OnUi([&] {
    std::function<void(const std::string&)> hook;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      // As the window does: the placeholder goes as soon as a server is listed.
      if (std::find(m_rows.begin(), m_rows.end(), kSearchingRow) != m_rows.end()) m_rows.clear();
      m_rows.insert(m_rows.begin(), url);
      // Kept in order of arrival and apart from m_rows, so clearing the rows does not lose what
      // was found.
      m_found.push_back(url);
      hook = m_onServerFound;
      Changed();
    }
    if (hook) hook(url);
  });
}

void CRecordingWindow::OpenUrl(const std::string& url) {
  OnUi([&] {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_opened.push_back(url);
    Changed();
  });
}

void CRecordingWindow::ShowMessage(const std::string& text) {
  OnUi([&] {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_messages.push_back(text);
    Changed();
  });
}

// From here on OnUi returns false on both of its paths and records nothing more. Progress reports
// do not pass through it and are still recorded.
void CRecordingWindow::CancelPendingCalls() {
  m_calls->Cancel();
}

// Counts every true since construction, not just new ones: after false, true, false, true, a count
// of 2 is met at once.
bool CRecordingWindow::WaitForIdle(int count) {
  return WaitUntil(
      [&] { return std::count(m_controlStates.begin(), m_controlStates.end(), true) >= count; });
}

bool CRecordingWindow::WaitForLogLine(const std::string& line) {
  return WaitUntil([&] { return std::find(m_log.begin(), m_log.end(), line) != m_log.end(); });
}

// The condition is checked before the first wait, so an event that has already happened is not
// missed. Returns false if it still does not hold at the time limit. The condition must read the
// members directly, as an accessor would lock m_mutex again.
bool CRecordingWindow::WaitUntil(const std::function<bool()>& condition) {
  std::unique_lock<std::mutex> lock(m_mutex);
  return m_changed.wait_for(lock, kSearchTestBound, condition);
}

std::vector<std::string> CRecordingWindow::Log() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_log;
}

std::vector<std::string> CRecordingWindow::Rows() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_rows;
}

std::vector<std::string> CRecordingWindow::Opened() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_opened;
}

std::vector<std::string> CRecordingWindow::Messages() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_messages;
}

std::vector<std::string> CRecordingWindow::Found() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_found;
}

std::vector<bool> CRecordingWindow::ControlStates() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_controlStates;
}

std::vector<std::string> CRecordingWindow::Progress() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_progress;
}

// Read before an action, this gives the base for WaitForIdle(IdleCount() + 1), which then waits
// for the next return of the controls.
int CRecordingWindow::IdleCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return static_cast<int>(std::count(m_controlStates.begin(), m_controlStates.end(), true));
}
