/*
 * Pairs an abort flag with a locked set of open sockets, so that an abort reaches each registered
 * socket.
 */
#include "ProbeAbort.h"

#include "SocketCalls.h"

void CProbeAbort::Abort() {
  // Set before the lock is taken: an OpenSocket that gets the lock later sees the flag, and one
  // that got it earlier has its socket in the set.
  m_bRequested.store(true, std::memory_order_release);
  std::lock_guard<std::mutex> lock(m_socketsLock);
  for (const NativeSocket socket : m_sockets) ShutdownSocket(socket);
}

NativeSocket CProbeAbort::OpenSocket(int family, int type, int protocol) {
  std::lock_guard<std::mutex> lock(m_socketsLock);
  if (Requested()) return kNoSocket;
  const NativeSocket socket = ::OpenSocket(family, type, protocol);
  if (socket == kNoSocket) return socket;
  try {
    m_sockets.insert(socket);
  } catch (...) {
    ::CloseSocket(socket);  // no exception may cross libcurl; the probe fails to connect instead
    return kNoSocket;
  }
  return socket;
}

int CProbeAbort::CloseSocket(NativeSocket socket) {
  std::lock_guard<std::mutex> lock(m_socketsLock);
  m_sockets.erase(socket);
  return ::CloseSocket(socket);
}
