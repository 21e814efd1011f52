/*
 * Moves the test process out of the host's network with unshare, switches loopback on by ioctl and
 * runs the ip tool as a child process. One process-wide flag records that both steps of the move
 * succeeded, so later calls return at once.
 */
#include "PrivateNetwork.h"

#include <net/if.h>
#include <sched.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

extern char** environ;

namespace {
bool g_inOwnNamespace = false;
}  // namespace

bool SetLoopbackUp(bool up) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  // Reads the current flags first, because SIOCSIFFLAGS replaces the whole set and only IFF_UP may
  // change.
  bool done = ioctl(fd, SIOCGIFFLAGS, &request) == 0;
  if (done) {
    const int flags = up ? request.ifr_flags | IFF_UP : request.ifr_flags & ~IFF_UP;
    request.ifr_flags = static_cast<short>(flags);
    done = ioctl(fd, SIOCSIFFLAGS, &request) == 0;
  }
  close(fd);
  return done;
}

bool EnterOwnNetworkNamespace() {
  if (!g_inOwnNamespace) g_inOwnNamespace = unshare(CLONE_NEWNET) == 0 && SetLoopbackUp(true);
  return g_inOwnNamespace;
}

bool InOwnNetworkNamespace() {
  return g_inOwnNamespace;
}

bool RunIp(const std::vector<std::string>& args) {
  std::vector<char*> argv{const_cast<char*>("ip")};
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, "ip", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  // A child killed by a signal counts as a failure, just like a non-zero exit code.
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
