// The finder's platform on POSIX systems. Its wait is poll on the socket and an eventfd, which a
// signal handler may write as well.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

#include "FinderPlatform.h"

void PrepareStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is fd itself, those below it being open already.
    const int opened = ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
    if (opened > 2) ::close(opened);
  }
  ::signal(SIGPIPE, SIG_IGN);
}

bool IsTerminal(std::FILE* stream) {
  return ::isatty(::fileno(stream)) == 1;
}

int TerminalColumns(std::FILE* stream) {
  winsize size{};
  return ::ioctl(::fileno(stream), TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

CSocketLayer::CSocketLayer() : m_bStarted(true) {}

CSocketLayer::~CSocketLayer() = default;

namespace {

// Written by the signal handler, so lock-free atomics and write(2) only.
std::atomic<int> g_stopSignal{0};
std::atomic<int> g_stopWakeFd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

void WakeFd(int fd) {
  const std::uint64_t one = 1;
  // A full counter is awake already; nothing else can fail here.
  [[maybe_unused]] const ssize_t written = ::write(fd, &one, sizeof one);
}

void OnStopSignal(int number) {
  const int savedErrno = errno;
  // The first stop names the exit status.
  int none = 0;
  g_stopSignal.compare_exchange_strong(none, number);
  const int fd = g_stopWakeFd.load();
  if (fd >= 0) WakeFd(fd);
  errno = savedErrno;
}

// SA_RESETHAND: should the stop itself hang, a second Ctrl-C ends the process the usual way.
void CatchStopSignals(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART | (handler == SIG_DFL ? 0 : SA_RESETHAND);
  // SIGHUP: the terminal has gone; the search stops as it does when the window is closed.
  for (const int number : {SIGINT, SIGTERM, SIGHUP}) sigaction(number, &action, nullptr);
}

}  // namespace

struct CFinderLoop::SPlatform {
  int wakeFd = -1;
};

CFinderLoop::CFinderLoop() : m_platform(std::make_unique<SPlatform>()) {
  m_platform->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  g_stopWakeFd.store(m_platform->wakeFd);
  CatchStopSignals(OnStopSignal);
}

CFinderLoop::~CFinderLoop() {
  CatchStopSignals(SIG_DFL);
  g_stopWakeFd.store(-1);
  if (m_platform->wakeFd >= 0) ::close(m_platform->wakeFd);
}

bool CFinderLoop::IsReady() const {
  return m_platform->wakeFd >= 0;
}

void CFinderLoop::Wake() {
  WakeFd(m_platform->wakeFd);
}

int CFinderLoop::StopSignal() const {
  return g_stopSignal.load();
}

bool CFinderLoop::Wait(NativeSocket socket, std::chrono::milliseconds limit) {
  if (StopRequested()) return false;
  pollfd watched[2] = {{m_platform->wakeFd, POLLIN, 0}, {socket, POLLIN, 0}};
  const nfds_t count = socket == kNoSocket ? 1 : 2;
  if (::poll(watched, count, static_cast<int>(limit.count())) <= 0) return false;
  if (watched[0].revents != 0) {
    std::uint64_t wakeUps = 0;
    [[maybe_unused]] const ssize_t read = ::read(m_platform->wakeFd, &wakeUps, sizeof wakeUps);
  }
  return count == 2 && watched[1].revents != 0;
}
