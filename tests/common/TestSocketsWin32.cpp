/*
 * Implements the test sockets on Winsock, with WSAPoll for waiting and a datagram socket as the
 * flag. The transfer calls pass no flags, so they answer kNothingYet only on a socket made
 * non-blocking beforehand, as AcceptConnection and BindDatagramSocket do; on a blocking one they
 * would wait.
 */
#include "TestSockets.h"

namespace {

SOCKET AsSocket(NativeSocket socket) {
  return static_cast<SOCKET>(socket);
}

long TransferResult(int moved) {
  // Winsock leaves its error code in WSAGetLastError, not in errno, and it must be read before
  // another socket call replaces it.
  if (moved != SOCKET_ERROR) return moved;
  return WSAGetLastError() == WSAEWOULDBLOCK ? kNothingYet : kTransferFailed;
}

}  // namespace

// Winsock has no descriptor to signal with: a datagram socket on loopback that sends itself one
// datagram, which nobody reads, is readable from then on.
CWaitableFlag::CWaitableFlag() {
  // Port 0 lets the system pick a free port, so several flags can exist side by side.
  const NativeSocket socket = BindDatagramSocket("127.0.0.1", 0);
  if (socket != kNoSocket) m_handle = socket;
}

CWaitableFlag::~CWaitableFlag() {
  if (Valid()) CloseSocket(m_handle);
}

void CWaitableFlag::Set() {
  sockaddr_in self{};
  int length = sizeof self;
  // The socket's own address, with the port the system picked, is the destination. Setting the
  // flag again only queues another datagram and leaves it readable.
  if (getsockname(AsSocket(m_handle), reinterpret_cast<sockaddr*>(&self), &length) == 0)
    SendDatagram(m_handle, "set", self);
}

int WaitForAny(const std::vector<SWatch>& watched, int timeoutMs) {
  std::vector<WSAPOLLFD> fds;
  for (const SWatch& watch : watched)
    fds.push_back({AsSocket(watch.socket),
                   static_cast<SHORT>(watch.what == EWaitFor::kReadable ? POLLRDNORM : POLLWRNORM),
                   0});
  const int ready = WSAPoll(fds.data(), static_cast<ULONG>(fds.size()), timeoutMs);
  if (ready == SOCKET_ERROR) return kWaitFailed;
  if (ready == 0) return kWaitTimedOut;
  // The lowest index wins, and an error or hang-up counts as ready too, because any returned event
  // is accepted.
  for (std::size_t i = 0; i < fds.size(); ++i)
    if (fds[i].revents != 0) return static_cast<int>(i);
  // Reached only if WSAPoll reports a ready socket but no entry carries an event.
  return kWaitFailed;
}

long ReceiveSome(NativeSocket socket, char* buffer, std::size_t size) {
  return TransferResult(recv(AsSocket(socket), buffer, static_cast<int>(size), 0));
}

long SendSome(NativeSocket socket, const char* data, std::size_t size) {
  return TransferResult(send(AsSocket(socket), data, static_cast<int>(size), 0));
}

// A datagram larger than size makes recvfrom fail with WSAEMSGSIZE, hence kTransferFailed, whereas
// Linux returns the part that fits.
long ReceiveDatagram(NativeSocket socket, char* buffer, std::size_t size, sockaddr_in& sender) {
  int length = sizeof sender;
  return TransferResult(recvfrom(AsSocket(socket), buffer, static_cast<int>(size), 0,
                                 reinterpret_cast<sockaddr*>(&sender), &length));
}

bool SendDatagram(NativeSocket socket, const std::string& datagram, const sockaddr_in& to) {
  return sendto(AsSocket(socket), datagram.data(), static_cast<int>(datagram.size()), 0,
                reinterpret_cast<const sockaddr*>(&to),
                sizeof to) == static_cast<int>(datagram.size());
}

NativeSocket AcceptConnection(NativeSocket listener) {
  const SOCKET connection = accept(AsSocket(listener), nullptr, nullptr);
  if (connection == INVALID_SOCKET) return kNoSocket;
  // A connection that cannot be made non-blocking is closed and reported as none, since a later
  // receive on it could block the server.
  if (!MakeNonBlocking(connection)) {
    closesocket(connection);
    return kNoSocket;
  }
  return connection;
}

void ShutdownSending(NativeSocket socket) {
  shutdown(AsSocket(socket), SD_SEND);
}

bool MakeNonBlocking(NativeSocket socket) {
  u_long on = 1;
  return ioctlsocket(AsSocket(socket), FIONBIO, &on) == 0;
}

bool AllowQuickRebind(NativeSocket) {
  return true;
}
