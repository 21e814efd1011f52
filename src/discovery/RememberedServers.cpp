#include "RememberedServers.h"

#include <system_error>

#include "ConfigStore.h"
#include "ProbeServer.h"

namespace {
constexpr long kRememberedProbeSeconds = 2;
}  // namespace

CRememberedServerProbe::CRememberedServerProbe(ServerProbe probe) : m_probe(std::move(probe)) {
  if (!m_probe) {
    m_probe = [this](const std::string& url) {
      return ProbeServerPatiently(url, kRememberedProbeSeconds, &m_probeAbort);
    };
  }
}

CRememberedServerProbe::~CRememberedServerProbe() {
  // Stop comes first so the threads take no further entries; Join must finish before the members
  // they use are destroyed.
  Stop();
  Join();
}

void CRememberedServerProbe::Start(std::vector<std::string> urls, LiveHandler onLive,
                                   DoneHandler onDone) {
  if (!m_threads.empty() || m_bRunning) return;
  m_urls = std::move(urls);
  m_onLive = std::move(onLive);
  m_onDone = std::move(onDone);
  m_bRunning = true;
  std::size_t probed = 0;
  for (const std::string& url : m_urls) probed += IsHttpServerAddress(url) ? 1 : 0;
  const std::size_t wanted = std::min<std::size_t>(probed, kRememberedProbeThreads);
  {
    // Held while starting, so that no thread can count itself last before the total is known.
    std::lock_guard<std::mutex> lock(m_finishLock);
    for (std::size_t i = 0; i < wanted; ++i) {
      try {
        m_threads.emplace_back(&CRememberedServerProbe::ProbeThreadProc, this);
        ++m_nStartedThreads;
      } catch (const std::system_error&) {
        break;  // the threads that run share the list
      }
    }
  }
  if (m_nStartedThreads == 0) {
    if (m_onDone) m_onDone();
    m_bRunning = false;
  }
}

void CRememberedServerProbe::Stop() {
  m_bStopped = true;
}

bool CRememberedServerProbe::IsRunning() const {
  return m_bRunning;
}

void CRememberedServerProbe::Join() {
  for (std::thread& thread : m_threads) {
    if (thread.joinable()) thread.join();
  }
}

void CRememberedServerProbe::ProbeThreadProc() {
  for (std::size_t index = m_nextIndex++; index < m_urls.size() && !m_bStopped;
       index = m_nextIndex++) {
    const std::string& url = m_urls[index];
    if (!IsHttpServerAddress(url)) continue;
    if (!m_probe(url).empty() && !m_bStopped && m_onLive) m_onLive(index, url);
  }
  bool last = false;
  {
    std::lock_guard<std::mutex> lock(m_finishLock);
    last = ++m_nFinishedThreads == m_nStartedThreads;
  }
  if (!last) return;
  if (m_onDone) m_onDone();
  m_bRunning = false;
}
