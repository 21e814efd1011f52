#include "PrivateNetwork.h"

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace {
bool g_inOwnNamespace = false;
}  // namespace

bool SetLoopbackUp(bool up) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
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
