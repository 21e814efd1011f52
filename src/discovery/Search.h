#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ManualResetEvent.h"
#include "ProbeAbort.h"
#include "SweepPacing.h"

class CUDP;
class ISearchWindow;

// Number of probe workers of every search.
inline constexpr int PROBE_WORKER_COUNT = 5;
// Local port of the search socket; the answers come back to it.
inline constexpr unsigned short kSearchLocalPort = 4321;
// Receive buffer: a longer datagram is a failed receive.
inline constexpr std::size_t kReceiveBufferSize = 512;
// The host numbers swept in every /24 prefix.
inline constexpr int kFirstSweptHost = 1;
inline constexpr int kLastSweptHost = 254;
// Every probe of a search gets this long, in seconds.
inline constexpr long kProbeTimeoutSeconds = 2;

// The stop request of the sweep; cleared when a search starts.
extern std::atomic<bool> g_bStopScan;
// Set when an answer has been queued; ends the sweep's wait for the current address.
extern CManualResetEvent g_hReplyEvent;
// Sender of the last answer queued (UI thread only); cleared when a search starts.
extern std::string g_strLastResponder;

// True when address ("a.b.c.d") is a host the sweep asks: its prefix is one of prefixes ("a.b.c")
// and its host number lies between kFirstSweptHost and kLastSweptHost.
bool IsSweptHost(const std::string& address, const std::vector<std::string>& prefixes);

// A server the probe of one host found: its URL ("http://a.b.c.d/tarvolo", or with ":81" when
// only port 81 serves the version file) and the version file it served (never empty). Both are
// empty when the host serves it on neither port.
struct SFoundServer {
  std::string url;
  std::string versionFile;
};

// The probe of one host. Under abort (null: none), it ends at once when the switch is thrown.
SFoundServer FindServer(const std::string& address, CProbeAbort* abort = nullptr);

// One search at a time on the local /24 networks: the node-status sweep on its own thread and,
// started with it, PROBE_WORKER_COUNT probe workers that probe each answering host as soon as it
// is queued; then, once the sweep and every worker have ended, the completion (list saved, single
// server opened). Owns and joins every thread it starts. Lives as long as the window that shows
// it.
class CSearch {
 public:
  // Takes udp's receive notifications (OnUdpReceive) until it is destroyed; window and udp must
  // outlive the search.
  CSearch(ISearchWindow& window, CUDP& udp);
  ~CSearch();  // Shutdown()
  CSearch(const CSearch&) = delete;
  CSearch& operator=(const CSearch&) = delete;

  // The /24 prefixes to sweep (m_prefixes); set once while the window initialises.
  void SetPrefixes(std::vector<std::string> prefixes);

  // UI thread: the start command; tells the window that there is no local address instead when
  // there is no prefix. Ignored
  // while a search runs (the window keeps the start control disabled then) and after Shutdown.
  void OnStartSearch();
  // UI thread: the stop command (sets the stop flag only).
  void OnStopSearch();
  // UI thread: one receive notification of the socket. Reads one datagram; its sender is queued
  // only while a search runs, only when it is a swept host, and only once per search.
  void OnUdpReceive();
  // UI thread: stops the sweep, aborts running probes, cancels the window's pending calls and
  // joins every thread; nothing is saved afterwards. Idempotent.
  void Shutdown();

 private:
  // The sweep and the workers, started with m_csPending held; false when the sweep cannot start.
  bool StartSearchThreads();
  void SweepThreadProc();
  // Every address of every prefix; false when the stop command cut it short.
  bool SweepPrefixes();
  // The wait for an answer to the request just sent, at the sweep's pace.
  void WaitForReply(int waitMilliseconds, CSweepPacer& pacer);
  void ProbeThreadProc();
  // Next queued host; waits while the queue is empty and the sweep still runs. Empty when the
  // sweep has ended and the queue is exhausted, after an interrupted sweep, or after Shutdown.
  std::string PopPendingHost();
  // Run by the search thread that ends last: the completion, or after an interrupted sweep only
  // the controls given back.
  void CompleteSearch(bool sweepInterrupted);
  void FinishSearch();
  // Last window call of a search thread: gives the controls back. From then on a start is
  // honoured; the thread touches nothing of the window afterwards, so joining it cannot block.
  void EndSearch();
  void JoinThreads();

  ISearchWindow& m_window;
  CUDP& m_udp;
  std::vector<std::string> m_prefixes;
  std::string m_strCurrentHost;  // sweep thread only

  std::mutex m_csPending;  // guards the queue, the sweep's end and both worker counts
  // Signalled when a host is queued, when the sweep ends and at Shutdown.
  std::condition_variable m_hostQueued;
  std::deque<std::string> m_pendingHosts;
  bool m_bSweepEnded = false;
  bool m_bSweepInterrupted = false;
  int m_nFinishedWorkers = 0;
  int m_nStartedWorkers = 0;

  // Senders queued in this search (UI thread only): each is probed once, however often it
  // answers.
  std::set<std::string> m_queuedSenders;

  // Thrown at Shutdown: the probes in flight end at once.
  CProbeAbort m_probeAbort;
  std::thread m_sweepThread;
  std::vector<std::thread> m_workerThreads;
  std::atomic<bool> m_bSearching{false};
  std::atomic<bool> m_bShutdown{false};
};
