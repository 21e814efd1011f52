#include "RecordingView.h"

#include <algorithm>

#include "DialogTemplate.h"
#include "Search.h"

// The posted task captures only the queue's shared pointer, not the view, so it stays valid if it
// runs after the view is destroyed.
bool CRecordingView::RunOnUiThread(const std::function<void()>& call) {
  const std::shared_ptr<CCallQueue> calls = m_calls;
  return calls->Run(call, [this, calls] { m_ui.Post([calls] { calls->RunQueuedCalls(); }); });
}

void CRecordingView::CancelUiThreadCalls() {
  std::function<void()> hook;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    hook = m_onCancel;
  }
  // Called without m_mutex, which is not recursive: a hook that reads Log() or Rows() would
  // otherwise lock it twice on one thread.
  if (hook) hook();
  m_calls->Cancel();
}

void CRecordingView::InsertRow(int row, const std::string& address, const std::string& action) {
  std::function<void(const std::string&)> hook;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Keeps the iterator inside the list: with two rows, 5 appends at 2 and -1 inserts at 0.
    const int at = std::clamp(row, 0, static_cast<int>(m_rows.size()));
    m_rows.insert(m_rows.begin() + at, SRow{address, action});
    // A row without an action, such as a status row or a remembered server, is listed but neither
    // counted as found nor passed to the hook.
    if (!action.empty()) {
      m_found.push_back(address);
      hook = m_onServerFound;
    }
    m_changed.notify_all();
  }
  if (hook) hook(address);
}

// m_found is kept, so Found() still tells of servers whose rows are gone.
void CRecordingView::DeleteAllRows() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_rows.clear();
  m_changed.notify_all();
}

int CRecordingView::FirstSelectedRow() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_selectedRow;
}

void CRecordingView::InsertLogLine(const std::string& line) {
  std::function<void(const std::string&)> hook;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The front is the newest line: "a" then "b" reads {"b", "a"}.
    m_log.insert(m_log.begin(), line);
    hook = m_onLogLine;
    m_changed.notify_all();
  }
  if (hook) hook(line);
}

void CRecordingView::ClearLog() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_log.clear();
  m_changed.notify_all();
}

void CRecordingView::ShowAddress(int id, std::uint32_t address) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_addresses[id] = address;
}

// The position lands in the same field as the default of SetWaits, so whichever is called last
// decides both WaitPosition() and the wait of steered rounds without an entry of their own.
void CRecordingView::SetWaitRange(int minimum, int maximum, int position) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_waitMinimum = minimum;
  m_waitMaximum = maximum;
  m_defaultWait = position;
}

int CRecordingView::WaitPosition() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_defaultWait;
}

void CRecordingView::SteerWaitsOf(CSearch& search) {
  search.SetWaitForTesting([this](const std::string& address) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_waits.find(address);
    return it == m_waits.end() ? m_defaultWait : it->second;
  });
}

// Each call is recorded even when the state stays the same, so enabling the start button twice
// counts as two in WaitForIdle.
void CRecordingView::EnableControl(int id, bool enable) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_enabled[id] = enable;
  m_enableCalls.emplace_back(id, enable);
  if (id == kIdStartSearch) m_startStates.push_back(enable);
  // A disabled control keeps no focus, and nothing else takes it.
  if (!enable && m_focus == id) m_focus = kIdNone;
  m_changed.notify_all();
}

int CRecordingView::FocusedControl() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_focus;
}

void CRecordingView::FocusControl(int id) {
  SetFocus(id);
}

// Wakes nobody, since the waits look only at m_startStates and m_log.
void CRecordingView::ShowProgress(const SSearchProgressView& progress) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_progress.push_back(progress);
}

void CRecordingView::CentreWindow() {
  std::lock_guard<std::mutex> lock(m_mutex);
  ++m_centred;
}

void CRecordingView::WatchSocket() {
  std::lock_guard<std::mutex> lock(m_mutex);
  ++m_watched;
}

int CRecordingView::WatchCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_watched;
}

void CRecordingView::ShowMessage(const std::string& text) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_messages.push_back(text);
  m_changed.notify_all();
}

void CRecordingView::OpenUrl(const std::string& url) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_opened.push_back(url);
  m_changed.notify_all();
}

void CRecordingView::SetWaits(int defaultWait, std::map<std::string, int> waits) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_defaultWait = defaultWait;
  m_waits = std::move(waits);
}

void CRecordingView::SetSelectedRow(int row) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_selectedRow = row;
}

void CRecordingView::SetFocus(int id) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_focus = id;
}

// A hook already copied by InsertLogLine may still run after it is replaced, so what it captures
// must live until that call returns.
void CRecordingView::SetOnLogLine(std::function<void(const std::string&)> onLogLine) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_onLogLine = std::move(onLogLine);
}

void CRecordingView::SetOnServerFound(std::function<void(const std::string&)> onServerFound) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_onServerFound = std::move(onServerFound);
}

void CRecordingView::SetOnCancel(std::function<void()> onCancel) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_onCancel = std::move(onCancel);
}

// The count runs over the view's whole life: states true, false, true satisfy 2. The lambda counts
// for itself because IdleCount() would lock the mutex already held here.
bool CRecordingView::WaitForIdle(int count) {
  return WaitUntil(
      [&] { return std::count(m_startStates.begin(), m_startStates.end(), true) >= count; });
}

// Matches the whole line, and a line logged earlier counts unless ClearLog has removed it.
bool CRecordingView::WaitForLogLine(const std::string& line) {
  return WaitUntil([&] { return std::find(m_log.begin(), m_log.end(), line) != m_log.end(); });
}

// The condition is tested before sleeping, so one already met returns at once; false means it
// still failed when the bound ran out.
bool CRecordingView::WaitUntil(const std::function<bool()>& condition) {
  std::unique_lock<std::mutex> lock(m_mutex);
  return m_changed.wait_for(lock, kSearchTestBound, condition);
}

std::vector<std::string> CRecordingView::Log() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_log;
}

std::vector<std::string> CRecordingView::Rows() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::vector<std::string> texts;
  for (const SRow& row : m_rows) texts.push_back(row.address);
  return texts;
}

std::vector<CRecordingView::SRow> CRecordingView::FullRows() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_rows;
}

std::vector<std::string> CRecordingView::Opened() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_opened;
}

std::vector<std::string> CRecordingView::Messages() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_messages;
}

std::vector<std::string> CRecordingView::Found() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_found;
}

std::vector<bool> CRecordingView::ControlStates() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_startStates;
}

int CRecordingView::IdleCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return static_cast<int>(std::count(m_startStates.begin(), m_startStates.end(), true));
}

bool CRecordingView::IsEnabled(int id) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  const auto it = m_enabled.find(id);
  return it == m_enabled.end() || it->second;
}

int CRecordingView::Focus() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_focus;
}

std::vector<SSearchProgressView> CRecordingView::ProgressShown() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_progress;
}

int CRecordingView::CentredCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_centred;
}

// 0 stands for a field never shown, which looks the same as a shown 0.0.0.0.
std::uint32_t CRecordingView::Address(int id) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  const auto it = m_addresses.find(id);
  return it == m_addresses.end() ? 0 : it->second;
}

int CRecordingView::WaitMinimum() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_waitMinimum;
}

int CRecordingView::WaitMaximum() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_waitMaximum;
}

// Never cleared, so a test takes the size before an action and compares the entries after it.
std::vector<std::pair<int, bool>> CRecordingView::EnableCalls() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_enableCalls;
}
