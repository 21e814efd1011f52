// Entry point of the window tests: the process first moves into a network namespace of its own
// with only loopback up, so the window's fixed port and the stand-in servers never collide with
// other tests and no packet leaves the machine; then the offscreen Qt platform and libcurl.
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <cstring>

#include "GuiTestSupport.h"

namespace {

bool g_inOwnNamespace = false;

bool BringLoopbackUp() {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  bool up = ioctl(fd, SIOCGIFFLAGS, &request) == 0;
  if (up) {
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
    up = ioctl(fd, SIOCSIFFLAGS, &request) == 0;
  }
  close(fd);
  return up;
}

}  // namespace

bool InOwnNetworkNamespace() {
  return g_inOwnNamespace;
}

int main(int argc, char** argv) {
  // Before any thread exists: threads started later inherit the namespace.
  g_inOwnNamespace = unshare(CLONE_NEWNET) == 0 && BringLoopbackUp();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  curl_global_init(CURL_GLOBAL_DEFAULT);
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  curl_global_cleanup();
  return result;
}
