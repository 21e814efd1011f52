#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "NativeSocket.h"

// The send buffer the search's socket asks for. A request to an address that nobody holds on a
// local link waits in the kernel for address resolution, about 3 s, and counts against the send
// buffer meanwhile; a sweep of several networks, each address asked twice, sends enough of them to
// fill the default buffer. The kernel cuts the size to its own limit.
inline constexpr int kSearchSendBufferBytes = 4 * 1024 * 1024;

// The search's UDP socket: IPv4, bound to a fixed local port on all interfaces, no address reuse.
// Whoever reads the datagrams sets the receive handler; the owner watches Descriptor() for
// readability (on the UI thread) and calls OnReceive once per notification. The socket layer
// must be started (on Windows, WSAStartup) before Create.
class CUDP {
 public:
  CUDP() = default;
  ~CUDP();
  CUDP(const CUDP&) = delete;
  CUDP& operator=(const CUDP&) = delete;

  // Creates the socket and binds it to localPort. False when either fails (no socket is kept).
  bool Create(unsigned short localPort);
  bool IsOpen() const { return m_socket != kNoSocket; }
  NativeSocket Descriptor() const { return m_socket; }

  // Sends len bytes to address:port (dotted decimal). Returns the bytes sent, or -1. A send that
  // finds the buffer full waits until there is room (a few seconds at most) and tries again.
  int SendTo(const void* data, std::size_t len, unsigned short port, const std::string& address);
  // Receives one pending datagram without blocking. Returns its length and fills sender and port,
  // or -1 (nothing pending, an error, or a datagram longer than len) leaving them unchanged.
  int ReceiveFrom(void* buffer, std::size_t len, std::string& senderAddress,
                  unsigned short& senderPort);

  // True when a datagram is waiting to be read (an empty one too).
  bool HasPendingDatagram() const;

  // A datagram or a receive error is pending: calls the receive handler, if one is set.
  void OnReceive() {
    if (m_onReceive) m_onReceive();
  }
  void SetReceiveHandler(std::function<void()> handler) { m_onReceive = std::move(handler); }

 private:
  NativeSocket m_socket = kNoSocket;
  std::function<void()> m_onReceive;
};
