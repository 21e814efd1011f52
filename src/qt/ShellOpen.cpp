#include "ShellOpen.h"

#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <algorithm>
#include <vector>

extern char** environ;

namespace {

// Openers that could not be watched; reaped at the next open. Only our own children are waited
// for: a process-wide SIGCHLD disposition or a wait for any child would take exit statuses
// that belong to other code of the process.
std::vector<pid_t> g_unwatchedOpeners;

void ReapUnwatchedOpeners() {
  std::erase_if(g_unwatchedOpeners, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

// The event loop reaps the child as soon as it ends: its pidfd turns readable then.
void ReapWhenEnded(pid_t pid) {
  const int pidfd = QCoreApplication::instance() != nullptr
                        ? static_cast<int>(syscall(SYS_pidfd_open, pid, 0))
                        : -1;
  if (pidfd < 0) {
    g_unwatchedOpeners.push_back(pid);
    return;
  }
  auto* watcher = new QSocketNotifier(pidfd, QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(watcher, &QSocketNotifier::activated, watcher, [watcher, pid, pidfd] {
    waitpid(pid, nullptr, WNOHANG);
    watcher->setEnabled(false);
    close(pidfd);
    watcher->deleteLater();
  });
}

}  // namespace

void ShellOpen(const std::string& text) {
  ReapUnwatchedOpeners();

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
  if (result == 0) ReapWhenEnded(pid);
}
