// The search's life on the window's thread: start, stop, the socket's answers and the shutdown.
#include "Search.h"

#include <system_error>

#include "SearchWindow.h"
#include "UdpSocket.h"

CSearch::CSearch(ISearchWindow& window, CUDP& udp) : m_window(window), m_udp(udp) {
  m_udp.SetReceiveHandler([this] { OnUdpReceive(); });
}

CSearch::~CSearch() {
  Shutdown();
  m_udp.SetReceiveHandler(nullptr);
}

void CSearch::OnStartSearch(SSearchInput input) {
  if (m_bShutdown || m_bSearching) return;
  if (input.targets.Empty()) {
    m_window.ShowNoLocalAddress();
    return;
  }
  // The previous search has made its last window call; its threads end without the UI thread.
  JoinThreads();
  m_run = std::make_unique<SSearchRun>(std::move(input));

  m_window.ShowSearchStarted();

  m_bSearching = true;
  if (!StartSearchThreads(*m_run)) {
    // Without a sweep the search can only end here.
    m_window.LogSearchInterrupted();
    EndSearch();
  }
}

bool CSearch::StartSearchThreads(SSearchRun& run) {
  // Held while starting, so that no thread can count itself last before every thread is counted.
  std::lock_guard<std::mutex> lock(run.m_csPending);
  try {
    m_sweepThread = std::thread(&CSearch::SweepThreadProc, this, std::ref(run));
  } catch (const std::system_error&) {
    return false;
  }
  for (int i = 0; i < PROBE_WORKER_COUNT; ++i) {
    try {
      m_workerThreads.emplace_back(&CSearch::ProbeThreadProc, this, std::ref(run));
      ++run.m_nStartedWorkers;
    } catch (const std::system_error&) {
      // The others still share the queue; completion waits only for the ones that run.
    }
  }
  return true;
}

void CSearch::OnStopSearch() {
  if (!m_run) return;
  m_run->m_bStopScan = true;
  // A round's wait runs to its end before the stop counts; the tail's listening ends at once.
  if (m_run->m_bInTail) m_run->m_hReplyEvent.Set();
}

void CSearch::OnUdpReceive() {
  for (int datagram = 0; datagram < kMostDatagramsPerNotification; ++datagram) {
    ReceiveOne();
    if (!m_udp.HasPendingDatagram()) return;
  }
}

void CSearch::ReceiveOne() {
  unsigned char buffer[kReceiveBufferSize] = {};
  std::string sender;
  unsigned short senderPort = 0;
  const int received = m_udp.ReceiveFrom(buffer, sizeof buffer, sender, senderPort);
  // A failed receive (a datagram too long, say) still took its datagram: the next may be good.
  if (received < 0 || sender.empty()) return;
  // Only the hosts this search asked can answer it; anything else is read and dropped, so that
  // no stream of datagrams can grow the queue or keep the workers busy.
  if (!m_bSearching || !m_run->input.targets.Contains(sender)) return;
  SSearchRun& run = *m_run;
  const std::size_t size = static_cast<std::size_t>(received);
  // Which of its requests the answer names: the sweep learns from it whether the link loses
  // datagrams. Any datagram counts as an answer, one that names none too.
  std::uint16_t id = 0;
  const int ask =
      ReadNodeStatusResponseId(buffer, size, id) && id < kMostAsksPerAddress ? id + 1 : 0;
  std::uint8_t& answered = run.m_answeredAsks[sender];
  const std::uint8_t bit = static_cast<std::uint8_t>(1u << ask);
  const bool first = answered == 0;
  const bool news = (answered & bit) == 0;
  answered |= bit;
  Ipv4Addr address = 0;
  ParseIpv4(sender, address);
  // Each host is queued and probed once, however often it answers, and a repeat of the last
  // answer queued ends no wait; the sweep still hears which request each answer names.
  if (!first || sender == run.m_strLastResponder) {
    if (!news) return;
    std::lock_guard<std::mutex> lock(run.m_csPending);
    run.m_answers.push_back({address, SweepClock::now(), ask});
    return;
  }
  run.m_strLastResponder = sender;
  // A well-formed answer also says who the host is.
  SHostIdentity identity = ParseNodeStatusResponse(buffer, size);
  {
    std::lock_guard<std::mutex> lock(run.m_csPending);
    run.m_pendingHosts.push_back({sender, std::move(identity)});
    run.m_answers.push_back({address, SweepClock::now(), ask});
  }
  run.m_hostQueued.notify_one();
  run.m_hReplyEvent.Set();
}

void CSearch::Shutdown() {
  if (m_bShutdown.exchange(true)) return;
  if (m_run) {
    SSearchRun& run = *m_run;
    run.m_bStopScan = true;
    {
      // Taken once, so that a worker checking whether to wait sees the flag or gets the signal.
      std::lock_guard<std::mutex> lock(run.m_csPending);
    }
    run.m_hostQueued.notify_all();
    run.m_hostTaken.notify_all();
    run.m_probeAbort.Abort();
    run.m_hReplyEvent.Set();
  }
  m_window.CancelPendingCalls();
  JoinThreads();
}

void CSearch::JoinThreads() {
  if (m_sweepThread.joinable()) m_sweepThread.join();
  for (std::thread& worker : m_workerThreads) {
    if (worker.joinable()) worker.join();
  }
  m_workerThreads.clear();
}

bool CSearch::OnWindowThread(const std::function<void()>& call) {
  return m_window.RunOnWindowThread(call);
}

void CSearch::EndSearch() {
  // Cleared before the call: the start command that the enabled controls allow must not be lost.
  m_bSearching = false;
  OnWindowThread([this] { m_window.ShowSearchEnded(); });
}
