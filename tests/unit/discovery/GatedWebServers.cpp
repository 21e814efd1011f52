#include "GatedWebServers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "HttpTestSocketIo.h"
#include "RecordingView.h"

namespace {

constexpr const char* kVersionAnswer =
    "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 7\r\nConnection: close\r\n\r\n"
    "1.0.0.1";

int Listen(const std::string& address) {
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(80);
  if (inet_pton(AF_INET, address.c_str(), &local.sin_addr) != 1) return -1;
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int on = 1;
  if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
      bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 || listen(fd, 64) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

void Signal(int eventFd) {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = write(eventFd, &one, sizeof one);
}

}  // namespace

CGatedWebServers::CGatedWebServers(int openAt)
    : m_openAt(openAt),
      m_stopFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      m_gateFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CGatedWebServers::~CGatedWebServers() {
  Stop();
  close(m_stopFd);
  close(m_gateFd);
}

bool CGatedWebServers::Start(const std::vector<std::string>& addresses) {
  if (m_stopFd < 0 || m_gateFd < 0 || !m_listenFds.empty()) return false;
  for (const std::string& address : addresses) {
    const int fd = Listen(address);
    if (fd < 0) return false;
    m_listenFds.push_back(fd);
  }
  m_acceptThread = std::thread(&CGatedWebServers::AcceptLoop, this);
  return true;
}

void CGatedWebServers::Stop() {
  if (!m_acceptThread.joinable()) return;
  Signal(m_stopFd);
  m_acceptThread.join();
  std::vector<std::thread> connections;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    connections.swap(m_connections);
  }
  for (std::thread& connection : connections) connection.join();
  for (int fd : m_listenFds) close(fd);
}

void CGatedWebServers::Open() {
  Signal(m_gateFd);
}

void CGatedWebServers::AcceptLoop() {
  std::vector<pollfd> fds{{m_stopFd, POLLIN, 0}};
  for (int fd : m_listenFds) fds.push_back({fd, POLLIN, 0});
  for (;;) {
    if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) return;
    if (fds[0].revents != 0) return;
    for (std::size_t i = 1; i < fds.size(); ++i) {
      if (fds[i].revents == 0) continue;
      const int fd = accept4(fds[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      std::lock_guard<std::mutex> lock(m_mutex);
      m_connections.emplace_back(&CGatedWebServers::Serve, this, fd);
    }
  }
}

void CGatedWebServers::Serve(int fd) {
  std::string request;
  std::size_t headLength = 0;
  if (ReadRequestBytes(fd, m_stopFd, request, headLength)) {
    const EHeld outcome = Hold(fd);
    if (outcome == EHeld::kAnswer && SendAll(fd, m_stopFd, kVersionAnswer)) {
      DrainUntilClosed(fd, m_stopFd);
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (outcome == EHeld::kAnswer) ++m_answered;
    if (outcome == EHeld::kGone) ++m_gone;
    m_changed.notify_all();
  }
  close(fd);
}

CGatedWebServers::EHeld CGatedWebServers::Hold(int fd) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_mostHeld = std::max(m_mostHeld, ++m_held);
    if (m_openAt > 0 && m_held >= m_openAt) Open();
    m_changed.notify_all();
  }
  const auto deadline = std::chrono::steady_clock::now() + kSearchTestBound;
  EHeld outcome = EHeld::kAnswer;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd fds[3] = {{fd, POLLIN | POLLRDHUP, 0}, {m_gateFd, POLLIN, 0}, {m_stopFd, POLLIN, 0}};
    const int ready = poll(fds, 3, static_cast<int>(std::max<long>(left.count(), 0)));
    if (ready < 0 && errno == EINTR) continue;
    // The client comes first: a connection closed by the time the gate opens was never answered.
    if (ready > 0 && fds[0].revents != 0) {
      outcome = EHeld::kGone;
    } else if (ready > 0 && fds[2].revents != 0) {
      outcome = EHeld::kStopped;
    }
    break;  // the gate opened or the bound has passed: answer
  }
  std::lock_guard<std::mutex> lock(m_mutex);
  --m_held;
  return outcome;
}

int CGatedWebServers::MostHeldAtOnce() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_mostHeld;
}

int CGatedWebServers::Answered() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_answered;
}

int CGatedWebServers::Gone() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_gone;
}

bool CGatedWebServers::WaitForHeld(int count) const {
  std::unique_lock<std::mutex> lock(m_mutex);
  return m_changed.wait_for(lock, kSearchTestBound, [&] { return m_held >= count; });
}

bool CGatedWebServers::WaitForEnded(int count) const {
  std::unique_lock<std::mutex> lock(m_mutex);
  return m_changed.wait_for(lock, kSearchTestBound, [&] { return m_answered + m_gone >= count; });
}
