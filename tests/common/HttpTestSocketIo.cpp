#include "HttpTestSocketIo.h"

#include <poll.h>
#include <strings.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdlib>

namespace {

constexpr std::size_t kMaxHeadBytes = 64 * 1024;
constexpr std::size_t kMaxBodyBytes = 1024 * 1024;

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Appends what one recv gives. False when the peer closed, on an error or on stop.
bool ReceiveSome(int fd, int stopFd, std::string& raw) {
  for (;;) {
    if (WaitForSocket(fd, POLLIN, stopFd, -1) != EWaitResult::kReady) return false;
    char buffer[4096];
    const ssize_t received = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (received > 0) {
      raw.append(buffer, static_cast<std::size_t>(received));
      return true;
    }
    if (received == 0) return false;
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
  }
}

bool ReadHead(int fd, int stopFd, std::string& raw, std::size_t& headLength) {
  for (;;) {
    const auto end = raw.find("\r\n\r\n");
    if (end != std::string::npos) {
      headLength = end + 4;
      return true;
    }
    if (raw.size() > kMaxHeadBytes || !ReceiveSome(fd, stopFd, raw)) return false;
  }
}

}  // namespace

EWaitResult WaitForSocket(int fd, short events, int stopFd, int timeoutMs) {
  pollfd fds[2] = {{stopFd, POLLIN, 0}, {fd, events, 0}};
  const nfds_t count = fd >= 0 ? 2 : 1;
  for (;;) {
    const int ready = poll(fds, count, timeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return EWaitResult::kFailed;
    if (ready == 0) return EWaitResult::kTimedOut;
    if (fds[0].revents != 0) return EWaitResult::kStopped;
    return EWaitResult::kReady;
  }
}

bool SendAll(int fd, int stopFd, const std::string& data) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    const ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
    if (WaitForSocket(fd, POLLOUT, stopFd, -1) != EWaitResult::kReady) return false;
  }
  return true;
}

bool ReadRequestBytes(int fd, int stopFd, std::string& raw, std::size_t& headLength) {
  if (!ReadHead(fd, stopFd, raw, headLength)) return false;
  const std::string head = raw.substr(0, headLength);
  const std::size_t bodyLength =
      std::strtoul(FindHeader(head, "Content-Length").c_str(), nullptr, 10);
  if (bodyLength > kMaxBodyBytes) return false;
  if (strcasecmp(FindHeader(head, "Expect").c_str(), "100-continue") == 0 &&
      !SendAll(fd, stopFd, "HTTP/1.1 100 Continue\r\n\r\n"))
    return false;
  while (raw.size() < headLength + bodyLength)
    if (!ReceiveSome(fd, stopFd, raw)) return false;
  return true;
}

void DrainUntilClosed(int fd, int stopFd) {
  std::string dropped;
  while (ReceiveSome(fd, stopFd, dropped)) dropped.clear();
}

std::string FindHeader(const std::string& head, const std::string& name) {
  std::size_t lineStart = head.find("\r\n");
  while (lineStart != std::string::npos) {
    lineStart += 2;
    const std::size_t lineEnd = head.find("\r\n", lineStart);
    if (lineEnd == std::string::npos) break;
    const std::string line = head.substr(lineStart, lineEnd - lineStart);
    const std::size_t colon = line.find(':');
    if (colon == name.size() && strncasecmp(line.c_str(), name.c_str(), colon) == 0)
      return Trim(line.substr(colon + 1));
    lineStart = lineEnd;
  }
  return std::string();
}
