/*
 * Times searches by stamping the view's log and server callbacks against one start time. The
 * constructor needs a socket before it hooks up receiving and the callbacks; without one it stops
 * early and Ready() stays false. Search() clears the stamps, so the readers give offsets within
 * the latest run.
 */
#include "SearchRig.h"

#include <cstdio>

#include "PrivateNetwork.h"

CSearchRig::CSearchRig() {
  m_view.SteerWaitsOf(m_logic.Search());
  m_ui.Run([this] { m_ready = m_logic.CreateSocket(); });
  if (!m_ready) return;
  m_ui.Watch(m_logic.Socket().Descriptor(), [this] { m_logic.Socket().OnReceive(); });
  m_view.SetOnLogLine([this](const std::string& line) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // emplace keeps the first time if the same line is logged again in one search.
    m_logged.emplace(line, Clock::now());
  });
  m_view.SetOnServerFound([this](const std::string&) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lastFound = Clock::now();
  });
  m_ui.Run([this] { m_logic.OnInitDialog({0x7F000001}); });  // sweeps 127.0.0.0/24
}

CSearchRig::~CSearchRig() {
  m_ui.Run([this] { m_logic.ShutdownSearch(); });
  m_ui.Watch(-1, nullptr);
}

bool CSearchRig::Search(double& seconds) {
  // Read before the start command, so that a search ending before the wait begins still counts.
  const int idleBefore = m_view.IdleCount();
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_logged.clear();
    m_start = Clock::now();
    // The zero time point means no server found yet; LastServerFoundAt() turns it into -1.
    m_lastFound = {};
  }
  m_ui.Run([this] { m_logic.OnStartSearch(); });
  const bool ended = m_view.WaitForIdle(idleBefore + 1);
  // Set even when the wait fails.
  seconds = std::chrono::duration<double>(Clock::now() - m_start).count();
  return ended;
}

double CSearchRig::LoggedAt(const std::string& line) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  const auto it = m_logged.find(line);
  if (it == m_logged.end()) return -1.0;
  return std::chrono::duration<double>(it->second - m_start).count();
}

bool EnterBenchNamespace(const char* benchName) {
  if (EnterOwnNetworkNamespace()) return true;
  std::fprintf(stderr, "%s: needs a network namespace of its own (run as root)\n", benchName);
  return false;
}

double CSearchRig::LastServerFoundAt() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_lastFound == Clock::time_point{}) return -1.0;
  return std::chrono::duration<double>(m_lastFound - m_start).count();
}
