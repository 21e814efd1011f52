#include "ShellOpen.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

extern char** environ;

namespace {

// Openers not yet reaped. Only our own children are waited for: a process-wide SIGCHLD
// disposition or a wait for any child would steal exit statuses from other code of the process.
constexpr int kOpenerSlots = 64;
std::atomic<pid_t> g_openers[kOpenerSlots];
struct sigaction g_previousChildAction {};

void ReapFinishedOpeners() {
  for (std::atomic<pid_t>& slot : g_openers) {
    pid_t pid = slot.load();
    if (pid <= 0) continue;
    const pid_t reaped = waitpid(pid, nullptr, WNOHANG);
    if (reaped == pid || (reaped < 0 && errno == ECHILD)) slot.compare_exchange_strong(pid, 0);
  }
}

void OnChildEnded(int signal, siginfo_t* info, void* context) {
  const int savedErrno = errno;
  ReapFinishedOpeners();
  errno = savedErrno;
  if ((g_previousChildAction.sa_flags & SA_SIGINFO) != 0) {
    if (g_previousChildAction.sa_sigaction != nullptr) {
      g_previousChildAction.sa_sigaction(signal, info, context);
    }
  } else if (g_previousChildAction.sa_handler != SIG_DFL &&
             g_previousChildAction.sa_handler != SIG_IGN) {
    g_previousChildAction.sa_handler(signal);
  }
}

void InstallReaper() {
  struct sigaction action {};
  action.sa_sigaction = OnChildEnded;
  action.sa_flags = SA_SIGINFO | SA_RESTART | SA_NOCLDSTOP;
  sigemptyset(&action.sa_mask);
  sigaction(SIGCHLD, &action, &g_previousChildAction);
}

void Remember(pid_t pid) {
  for (std::atomic<pid_t>& slot : g_openers) {
    pid_t empty = 0;
    if (slot.compare_exchange_strong(empty, pid)) return;
  }
}

}  // namespace

void ShellOpen(const std::string& text) {
  static std::once_flag reaperInstalled;
  std::call_once(reaperInstalled, InstallReaper);

  posix_spawnattr_t attributes;
  if (posix_spawnattr_init(&attributes) != 0) return;
  sigset_t noSignals;
  sigemptyset(&noSignals);
  posix_spawnattr_setsigmask(&attributes, &noSignals);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);

  char program[] = "xdg-open";
  std::string argument = text;
  char* argv[] = {program, argument.data(), nullptr};
  pid_t pid = 0;
  const int result = posix_spawnp(&pid, program, nullptr, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  if (result != 0) return;
  ReapFinishedOpeners();
  Remember(pid);
  // It may have ended before it was remembered, with its signal already handled.
  ReapFinishedOpeners();
}
