#pragma once

#include <atomic>
#include <mutex>
#include <set>

#include "NativeSocket.h"

// The abort switch of one owner's probes (a search's workers, the re-probe of the remembered
// servers): once thrown, every probe made under it, running or later, ends at once with an empty
// result. Throwing it also shuts down the sockets of the probes in flight, so that a probe waiting
// on a silent server wakes at once instead of at libcurl's next progress tick (up to a second
// later). It is never reset: it is thrown when its owner shuts down.
class CProbeAbort {
 public:
  CProbeAbort() = default;
  CProbeAbort(const CProbeAbort&) = delete;
  CProbeAbort& operator=(const CProbeAbort&) = delete;

  void Abort();
  bool Requested() const { return m_bRequested.load(std::memory_order_acquire); }

  // A probe's sockets are opened and closed here, under the switch's lock, so that a descriptor
  // number is never shut down after it has been reused. Opening fails (kNoSocket) once thrown.
  NativeSocket OpenSocket(int family, int type, int protocol);
  int CloseSocket(NativeSocket socket);

 private:
  std::atomic<bool> m_bRequested{false};
  std::mutex m_socketsLock;
  std::set<NativeSocket> m_sockets;  // the probes' sockets in flight
};
