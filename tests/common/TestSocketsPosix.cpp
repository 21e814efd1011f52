/*
 * Implements the test sockets on Linux with poll, an eventfd and non-blocking flags given per
 * call. Receives and stream sends pass through TransferResult, which folds errno into two negative
 * codes, so a server can alternate between WaitForAny and transfers without looking at errno
 * itself.
 */
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "TestSockets.h"

namespace {

// An interrupted call counts as nothing yet, so the caller can simply try again. A result of 0
// passes through unchanged, which on a stream means that the peer has closed.
long TransferResult(ssize_t moved) {
  if (moved >= 0) return static_cast<long>(moved);
  return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? kNothingYet : kTransferFailed;
}

}  // namespace

CWaitableFlag::CWaitableFlag() {
  // The counter starts at 0, which is not readable; Set makes it positive. Nothing here reads it
  // back to 0, so the flag stays set.
  const int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (fd >= 0) m_handle = fd;
}

CWaitableFlag::~CWaitableFlag() {
  if (Valid()) close(m_handle);
}

void CWaitableFlag::Set() {
  const std::uint64_t one = 1;
  // An eventfd write only fails on overflow, which writes of one never reach.
  [[maybe_unused]] const ssize_t written = write(m_handle, &one, sizeof one);
}

int WaitForAny(const std::vector<SWatch>& watched, int timeoutMs) {
  std::vector<pollfd> fds;
  for (const SWatch& watch : watched)
    fds.push_back({watch.socket,
                   static_cast<short>(watch.what == EWaitFor::kReadable ? POLLIN : POLLOUT), 0});
  for (;;) {
    const int ready = poll(fds.data(), fds.size(), timeoutMs);
    // A signal is not a result: poll starts again with the same timeoutMs.
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return kWaitFailed;
    if (ready == 0) return kWaitTimedOut;
    // Takes any event, not just the one asked for, since poll also reports errors and hang-ups
    // unasked. If sockets 0 and 2 are both ready, the answer is 0.
    for (std::size_t i = 0; i < fds.size(); ++i)
      if (fds[i].revents != 0) return static_cast<int>(i);
  }
}

long ReceiveSome(NativeSocket socket, char* buffer, std::size_t size) {
  return TransferResult(recv(socket, buffer, size, MSG_DONTWAIT));
}

long SendSome(NativeSocket socket, const char* data, std::size_t size) {
  // Without MSG_NOSIGNAL, writing to a closed connection would raise SIGPIPE and by default end
  // the test process.
  return TransferResult(send(socket, data, size, MSG_NOSIGNAL | MSG_DONTWAIT));
}

long ReceiveDatagram(NativeSocket socket, char* buffer, std::size_t size, sockaddr_in& sender) {
  socklen_t length = sizeof sender;
  return TransferResult(
      recvfrom(socket, buffer, size, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&sender), &length));
}

bool SendDatagram(NativeSocket socket, const std::string& datagram, const sockaddr_in& to) {
  return sendto(socket, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                sizeof to) == static_cast<ssize_t>(datagram.size());
}

NativeSocket AcceptConnection(NativeSocket listener) {
  // On Linux an accepted socket does not inherit O_NONBLOCK from its listener, so it is asked for
  // here.
  const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  return fd < 0 ? kNoSocket : fd;
}

void ShutdownSending(NativeSocket socket) {
  shutdown(socket, SHUT_WR);
}

bool MakeNonBlocking(NativeSocket socket) {
  // Fetches the flags first so that the others on the descriptor are kept.
  const int flags = fcntl(socket, F_GETFL);
  return flags >= 0 && fcntl(socket, F_SETFL, flags | O_NONBLOCK) == 0;
}

bool AllowQuickRebind(NativeSocket socket) {
  const int on = 1;
  return setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0;
}
