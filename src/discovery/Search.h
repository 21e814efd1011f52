#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ManualResetEvent.h"
#include "NodeStatus.h"
#include "ProbeAbort.h"
#include "SearchWait.h"
#include "SendRate.h"
#include "Sweep.h"
#include "SweepTargets.h"

class ConfigStore;
class CUDP;
class ISearchWindow;

// Number of probe workers of every search.
inline constexpr int PROBE_WORKER_COUNT = 5;
// Local port of the search socket; the answers come back to it.
inline constexpr unsigned short kSearchLocalPort = 4321;
// Receive buffer: a longer datagram is a failed receive.
inline constexpr std::size_t kReceiveBufferSize = 512;
// The most datagrams one receive notification reads: every one waiting, so that a flood cannot
// make the search fall behind and lose the answers after it, but bounded, so that the thread that
// reads them gets on with its other work.
inline constexpr int kMostDatagramsPerNotification = 256;
// Every probe of a search gets this long, in seconds.
inline constexpr long kProbeTimeoutSeconds = 2;

// A server the probe of one host found: its URL ("http://a.b.c.d/tarvolo", or with ":81" when
// only port 81 serves the version file) and the version file it served (never empty). Both are
// empty when the host serves it on neither port. The search adds who the host said it was in its
// node-status answer.
struct SFoundServer {
  std::string url;
  std::string versionFile;
  SHostIdentity host;
};

// What a search is handed when it starts; nothing of it changes while the search runs.
struct SSearchInput {
  CSweepTargets targets;
  // The wait after each round of requests, ended early by any answer.
  int waitMilliseconds = kDefaultWaitMilliseconds;
  // The most requests per second over all networks.
  int sendRate = kDefaultSendRate;
  // No wait per round: every address as fast as the rate allows, then the tail for late answers.
  bool bFast = false;
  // No node-status request at all: every address is queued for its probe as if it had answered,
  // at the send rate (for servers that answer none).
  bool bNoSweep = false;
  // Where a complete search that found servers remembers them; null: nowhere. It must outlive the
  // search, and nothing else may use it while the search runs.
  ConfigStore* store = nullptr;
};

// The probe of one host. Under abort (null: none), it ends at once when the switch is thrown.
SFoundServer FindServer(const std::string& address, CProbeAbort* abort = nullptr);

// One search at a time on the networks it is handed: the node-status sweep on its own thread and,
// started with it, PROBE_WORKER_COUNT probe workers that probe each answering host as soon as it
// is queued; then, once the sweep and every worker have ended, the completion (the servers saved
// to the input's store, newest first, and shown as the outcome). Every call it makes from those
// threads runs on the window's thread (ISearchWindow::RunOnWindowThread). Owns and joins every
// thread it starts. Lives as long as the window that shows it.
//
// Each start makes the search's state anew: its stop request, its reply event, its last responder,
// its queue and its list of the servers shown, so that nothing of an ended search reaches the next.
class CSearch {
 public:
  // Takes udp's receive notifications (OnUdpReceive) until it is destroyed; window and udp must
  // outlive the search.
  CSearch(ISearchWindow& window, CUDP& udp);
  ~CSearch();  // Shutdown()
  CSearch(const CSearch&) = delete;
  CSearch& operator=(const CSearch&) = delete;

  // UI thread: the start command; tells the window that there is no local address instead when
  // there is no network to sweep. Ignored while a search runs (the window keeps the start control
  // disabled then) and after Shutdown.
  void OnStartSearch(SSearchInput input);
  // UI thread: the stop command (sets the stop request of the search that runs, if any).
  void OnStopSearch();
  // UI thread: one receive notification of the socket. Reads every datagram waiting, at most
  // kMostDatagramsPerNotification; a sender is queued only while a search runs, only when it is a
  // swept host, and only once per search.
  void OnUdpReceive();
  // UI thread: stops the sweep, aborts running probes, cancels the window's pending calls and
  // joins every thread; nothing is saved afterwards. Idempotent.
  void Shutdown();

  // Tests only: the wait of each round from the address that opens it, instead of the input's,
  // so that a test can hold the sweep at one address and let it run through the others.
  void SetWaitForTesting(std::function<int(const std::string& address)> waitFor) {
    m_waitForTesting = std::move(waitFor);
  }
  // Tests only: called on a probe worker with each server it found, before it hands the server
  // to the window, so that a test can hold one worker there while others hand theirs over.
  void SetBeforeShowingForTesting(std::function<void(const std::string& url)> beforeShowing) {
    m_beforeShowingForTesting = std::move(beforeShowing);
  }
  // Tests only: the reply event of the latest search (null before the first), to end a wait or
  // to see that nothing set it.
  CManualResetEvent* ReplyEventForTesting() { return m_run ? &m_run->m_hReplyEvent : nullptr; }
  // Tests only: whether the latest search was asked to stop.
  bool StopRequestedForTesting() const { return m_run && m_run->m_bStopScan; }

 private:
  // A host that answered, with who it said it was.
  struct SPendingHost {
    std::string address;
    SHostIdentity identity;
  };

  // Everything one search owns besides its threads.
  struct SSearchRun {
    explicit SSearchRun(SSearchInput searchInput) : input(std::move(searchInput)) {}

    const SSearchInput input;
    // The stop command; polled by the sweep before each address.
    std::atomic<bool> m_bStopScan{false};
    // The sweep listens for late answers: a stop ends that at once.
    std::atomic<bool> m_bInTail{false};
    // Set when an answer has been queued; ends the wait of the sweep's current round.
    CManualResetEvent m_hReplyEvent;
    // Sender of the last answer queued, and which requests each sender has answered (UI thread
    // only; bit n: request n, bit 0: an answer naming none): each host is queued once, however
    // often it answers, and the sweep hears of each request it answers once.
    std::string m_strLastResponder;
    std::map<std::string, std::uint8_t> m_answeredAsks;
    // Thrown at Shutdown: the probes in flight end at once.
    CProbeAbort m_probeAbort;

    std::mutex m_csPending;  // guards everything below
    // Signalled when a host is queued, when the sweep ends and at Shutdown.
    std::condition_variable m_hostQueued;
    // Signalled when a worker takes a host, and at Shutdown.
    std::condition_variable m_hostTaken;
    std::deque<SPendingHost> m_pendingHosts;
    // The hosts queued since the sweep last looked, with when their answer was read.
    std::vector<ISweepIo::SAnswer> m_answers;
    // The URLs of the servers the window has shown, in the order it showed them; appended on the
    // window's thread in the same call that shows them, so the order is the one the user saw.
    std::vector<std::string> m_found;
    // A server was found that the window could not show: the search has no result to save.
    bool m_bFoundNotShown = false;
    bool m_bSweepEnded = false;
    ESweepEnd m_sweepEnd = ESweepEnd::kDone;
    int m_nFinishedWorkers = 0;
    int m_nStartedWorkers = 0;
  };

  // The sweep and the workers, started with m_csPending held; false when the sweep cannot start.
  bool StartSearchThreads(SSearchRun& run);
  // Reads one datagram and queues its sender when it counts as an answer.
  void ReceiveOne();
  void JoinThreads();
  // Runs call on the window's thread; false when the window's calls are cancelled.
  bool OnWindowThread(const std::function<void()>& call);

  // The sweep (SearchSweep.cpp): CSweep in the world of this search.
  class CSweepIo;
  void SweepThreadProc(SSearchRun& run);
  // Instead of a sweep: every target queued for its probe, at the send rate, the queue kept short.
  ESweepEnd QueueEveryTarget(SSearchRun& run);

  // The probe workers (SearchProbes.cpp).
  void ProbeThreadProc(SSearchRun& run);
  // Next queued host; waits while the queue is empty and the sweep still runs. Empty address when
  // the sweep has ended and the queue is exhausted, after a sweep that did not run through, or
  // after Shutdown.
  SPendingHost PopPendingHost(SSearchRun& run);
  // Shows a server the probes found, and keeps it in the search's list when it was shown.
  void ShowServerFound(SSearchRun& run, const SFoundServer& server);

  // The completion (SearchCompletion.cpp), run by the search thread that ends last: the
  // servers saved and shown; after a stopped sweep only the controls given back; after a sweep
  // that could send nothing, the failure shown.
  void CompleteSearch(SSearchRun& run, ESweepEnd sweepEnd);
  void FinishSearch(SSearchRun& run);
  // Last window call of a search thread: gives the controls back. From then on a start is
  // honoured; the thread touches nothing of the window afterwards, so joining it cannot block.
  void EndSearch();

  ISearchWindow& m_window;
  CUDP& m_udp;
  std::function<int(const std::string&)> m_waitForTesting;
  std::function<void(const std::string&)> m_beforeShowingForTesting;
  std::string m_strCurrentHost;  // sweep thread only

  // The latest search; replaced only by a start, once its threads have been joined.
  std::unique_ptr<SSearchRun> m_run;
  std::thread m_sweepThread;
  std::vector<std::thread> m_workerThreads;
  std::atomic<bool> m_bSearching{false};
  std::atomic<bool> m_bShutdown{false};
};
