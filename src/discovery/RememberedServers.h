#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ProbeAbort.h"

// Asks one URL whether a server answers; empty when none does.
using ServerProbe = std::function<std::string(const std::string& url)>;

// Threads that probe the remembered servers, however many there are: dead entries cost one time
// limit for every kRememberedProbeThreads of them, and never a thread or a socket each.
inline constexpr int kRememberedProbeThreads = 16;

// Re-probes the remembered servers in the background, on a fixed pool of threads that share the
// list. Owns and joins its threads.
class CRememberedServerProbe {
 public:
  // index is the entry's place in the list given to Start.
  using LiveHandler = std::function<void(std::size_t index, const std::string& url)>;
  using DoneHandler = std::function<void()>;

  // probe asks one remembered server; null: the program's probe, a GET with the 2-second limit
  // under this object's abort switch.
  explicit CRememberedServerProbe(ServerProbe probe = nullptr);
  ~CRememberedServerProbe();  // Stop(), Join()
  CRememberedServerProbe(const CRememberedServerProbe&) = delete;
  CRememberedServerProbe& operator=(const CRememberedServerProbe&) = delete;

  // Once: probes every entry that is an http:// server address (IsHttpServerAddress, the store's
  // rule, which the store's own list meets already). onLive runs on a pool thread for each entry
  // that answered; onDone runs once, on the pool thread that ends last, after every onLive has
  // returned (at once on this thread when nothing is to be probed or no thread can start).
  void Start(std::vector<std::string> urls, LiveHandler onLive, DoneHandler onDone);
  // No further entry is taken; probes in flight end by themselves (or by AbortProbes).
  void Stop();
  // The program's probes in flight end at once, empty; later ones too.
  void AbortProbes() { m_probeAbort.Abort(); }
  // True from Start until onDone has returned.
  bool IsRunning() const;
  void Join();

 private:
  void ProbeThreadProc();

  CProbeAbort m_probeAbort;
  ServerProbe m_probe;
  std::vector<std::string> m_urls;
  LiveHandler m_onLive;
  DoneHandler m_onDone;
  std::atomic<std::size_t> m_nextIndex{0};
  std::atomic<bool> m_bStopped{false};
  std::atomic<bool> m_bRunning{false};
  std::mutex m_finishLock;  // guards the two counts
  int m_nStartedThreads = 0;
  int m_nFinishedThreads = 0;
  std::vector<std::thread> m_threads;
};
